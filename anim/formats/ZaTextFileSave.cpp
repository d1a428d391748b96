#include "ZaTextFileSave.h"

#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"
#include "ZtStr.h"

bool ZaSaveTextFile(const char* path, const char* openFailed, const char* writeFailed,
                    const std::function<void(std::ostream& out)>& write)
{
    ZtOwnMessages scope;
    const char* shown = path ? path : "";
    if (!path || !ZtCheckWritable(path, ZtGlobalStatus()))
        return false;
    bool reported = false;
    const bool saved = ZtReplaceFile(ZtStr(path), [&](const char* file) {
        ZtCompOFStream out;
        out.open(file, ZtGlobalStatus());
        if (out.fail() || ZtLastStatusIsError()) {
            out.close(ZtGlobalStatus());
            if (openFailed)
                ZtError(openFailed, shown);
            reported = true;
            return false;
        }
        ZtStatusMark mark;
        write(out);
        const bool wrote = !mark.failed() && !out.fail();
        const bool closed = out.close(ZtGlobalStatus());
        if (!wrote || !closed) {
            ZtError(writeFailed, shown);
            reported = true;
            return false;
        }
        return true;
    });
    if (!saved && !reported)
        ZtError(writeFailed, shown);
    return saved;
}
