#include "ZtFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

// Where and how save writes.
struct SaveTarget
{
    ZtStr output;     // the file that ends up holding the map (a link's target)
    ZtStr temporary;  // null: write the output in place
    bool existed;
    struct stat info; // of the existing output
};

// The directory part of a path for creating a file beside it.
std::string directoryOf(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

SaveTarget chooseTarget(const ZtStr& path)
{
    SaveTarget target;
    target.output = path;
    target.existed = false;
    std::memset(&target.info, 0, sizeof target.info);

    struct stat linkInfo;
    if (::lstat(path.chars(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* resolved = ::realpath(path.chars(), nullptr);
        if (!resolved)
            return target;   // a dangling link: written in place through the link
        target.output = resolved;
        std::free(resolved);
    }
    if (::stat(target.output.chars(), &target.info) == 0) {
        target.existed = true;
        if (!S_ISREG(target.info.st_mode))
            return target;
    }

    std::string output = target.output.chars();
    std::string directory = directoryOf(output);
    if (::access(directory.c_str(), W_OK | X_OK) != 0)
        return target;

    // .<name>.XXXXXX<ending> beside the output; the compression ending stays last so
    // that the same compressor runs.
    std::string base = output.substr(output.rfind('/') == std::string::npos ? 0 : output.rfind('/') + 1);
    ZtStr kind;
    std::string ending;
    if (ZtCompressionKind(output, &kind))
        ending = std::string(".") + kind.chars();
    std::string stem = base.substr(0, base.size() - ending.size());
    std::string pattern = directory + "/." + stem + ".XXXXXX" + ending;
    std::string buffer = pattern;
    int fd = ::mkstemps(&buffer[0], static_cast<int>(ending.size()));
    if (fd < 0)
        return target;
    ::close(fd);
    target.temporary = buffer.c_str();
    return target;
}

// Gives the finished temporary file the output's mode (and owner where permitted) or a
// new file's mode, then renames it over the output.
bool replaceOutput(const SaveTarget& target)
{
    const char* temporary = target.temporary.chars();
    mode_t mode;
    if (target.existed) {
        if (::chown(temporary, target.info.st_uid, target.info.st_gid) != 0) {
            // Not permitted: the file keeps our owner.
        }
        mode = target.info.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::chmod(temporary, mode) != 0) {
        ZtError("Unable to set the permissions of \"%s\": %s.", temporary, std::strerror(errno));
        return false;
    }
    if (::rename(temporary, target.output.chars()) != 0) {
        ZtError("Unable to rename \"%s\" to \"%s\": %s.", temporary, target.output.chars(),
                std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool ZtWriteCheckedFile(const char* file, const std::function<void(std::ostream&)>& write)
{
    ZtCompOFStream out;
    out.open(file, ZtGlobalStatus());
    if (out.fail()) {
        out.close(ZtGlobalStatus());
        return false;
    }
    write(out);
    bool good = !out.fail();
    bool closed = out.close(ZtGlobalStatus());
    if (!good && closed)
        ZtError("Unable to write file \"%s\".", file);
    return good && closed;
}

bool ZtReplaceFile(const ZtStr& path, const std::function<bool(const char* file)>& writeTo)
{
    SaveTarget target = chooseTarget(path);
    if (target.temporary.isNull())
        return writeTo(target.output.chars());
    bool saved = writeTo(target.temporary.chars()) && replaceOutput(target);
    if (!saved)
        ::unlink(target.temporary.chars());
    return saved;
}
