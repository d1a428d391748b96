// Fuzz target of the names the texture loads take from a directory: the numbered-frame
// pattern, the natural listing order and the cube face sets.
//
// The input's lines are a directory listing. The checks: the natural order is a consistent
// comparison (antisymmetric, every name equal to itself); every cube set names six faces
// that are in the listing; and a frame pattern made of the first line's text around "%N"
// (the first 0x01 byte, if any, is where "%N" goes) finds the one file of a scratch
// directory named with digits in its place, whatever characters the text holds, and loads
// it or fails with an error.
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZgTexture.h"
#include "ZgTextureRegistry.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"
#include "fuzz_support.h"

namespace {

std::string directory;

void removeScratch()
{
    rmdir(directory.c_str());
}

const std::string& scratchDirectory()
{
    if (directory.empty()) {
        directory = fuzzScratchDirectory("texture_names_fuzzer");
        atexit(removeScratch);
        ZtSetPluginDirectory(ZtStr((directory + "/no-plugins").c_str()));
        setenv("MAGICK_THREAD_LIMIT", "1", 1);
    }
    return directory;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// A file name of the text's characters that a path and the key's variable expansion keep
// as they are.
std::string nameText(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '/' && c != '\0' && c != '%' && c != '$' && c != '\\' && c != '\n' && c != '\x01')
            out.push_back(c);
    return out.substr(0, 100);
}

void checkOrder(const std::vector<std::string>& names)
{
    for (size_t i = 0; i < names.size(); ++i) {
        fuzzCheck(ZgCompareNaturalNames(names[i].c_str(), names[i].c_str()) == 0,
                  "a name that is not equal to itself");
        for (size_t j = i + 1; j < names.size(); ++j)
            fuzzCheck(sign(ZgCompareNaturalNames(names[i].c_str(), names[j].c_str())) ==
                          -sign(ZgCompareNaturalNames(names[j].c_str(), names[i].c_str())),
                      "an order that is not antisymmetric");
    }
}

void checkCubeSets(const std::vector<std::string>& listed)
{
    // A directory entry's name never holds a '/'.
    std::vector<std::string> names;
    for (const std::string& name : listed)
        if (name.find('/') == std::string::npos)
            names.push_back(name);
    std::vector<struct dirent> store(names.size());
    std::vector<struct dirent*> entries;
    for (size_t i = 0; i < names.size(); ++i) {
        std::strncpy(store[i].d_name, names[i].c_str(), sizeof store[i].d_name - 1);
        store[i].d_name[sizeof store[i].d_name - 1] = '\0';
        entries.push_back(&store[i]);
    }
    ZgTextureCube cube;
    ZtDArray<ZtStr> sets = cube.sequenceFileNames(entries.data(), int(entries.size()));
    fuzzCheck(size_t(sets.count()) * 6 <= names.size(), "more cube sets than six faces each");
    for (int s = 0; s < sets.count(); ++s)
        for (int face = 0; face < 6; ++face) {
            const std::string faceName = ZgCubeFaceFileName(sets[s].chars(), face).chars();
            bool found = false;
            for (const struct dirent& d : store)
                found = found || faceName == d.d_name;
            fuzzCheck(found, "a cube set whose face is not listed");
        }
}

void checkFramePattern(const std::string& line)
{
    const size_t cut = line.find('\x01');
    const std::string prefix = nameText(line.substr(0, cut));
    const std::string suffix = cut == std::string::npos ? std::string() : nameText(line.substr(cut + 1));
    const std::string file = prefix + "42" + suffix;
    const std::string& dir = scratchDirectory();
    const std::string filePath = dir + "/" + file;
    FILE* out = fopen(filePath.c_str(), "wb");
    if (!out)
        return;   // a name the file system refuses
    static const char image[] = "P5\n1 1\n255\n\x80";
    fwrite(image, 1, sizeof image - 1, out);
    fclose(out);
    {
        ZgTexture2d texture;
        const std::string pattern = dir + "/" + prefix + "%N" + suffix;
        const bool handled = ZgLoadFrameSequence(texture, pattern.c_str());
        if (!handled)
            fuzzFail("the frame pattern did not find its file", file, pattern);
        // The file is a netpbm image; a name that picks another reader fails with an error.
        if (texture.frames.count() != 1 && !ZtLastStatusIsError())
            fuzzFail("a frame neither loaded nor failed", file, pattern);
    }
    ZgClearTextureRegistry();
    unlink(filePath.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size() && names.size() < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A listed name ends at a zero byte.
        names.push_back(std::string(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    checkOrder(names);
    checkCubeSets(names);
    checkFramePattern(text.substr(0, text.find('\n')));
    return 0;
}
