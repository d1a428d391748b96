/*
 * Saves text by handing an output stream to the caller's write function inside a checked replace
 * of the file. The global status chain decides the outcome: an error newest on it before the
 * replace or after the writing makes the save fail. The callback returns true only after opening,
 * writing and closing have all succeeded.
 */
#include "ZaTextFileSave.h"

#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtStr.h"

bool ZaSaveTextFile(const char* path, const char* openFailed, const char* writeFailed,
                    const std::function<void(std::ostream& out)>& write)
{
    const char* shown = path ? path : "";
    if (!path || !ZtCheckWritable(path, ZtGlobalStatus()))
        return false;
    // An error left newest stops the save before anything is created.
    if (ZtLastStatusIsError()) {
        ZtOSStream scratch;
        write(scratch);
        ZtError(writeFailed, shown);
        return false;
    }
    bool reported = false;
    const bool saved = ZtReplaceFile(ZtStr(path), [&](const char* file) {
        ZtCompOFStream out;
        ZtStatusMark openMark;
        out.open(file, ZtGlobalStatus());
        if (out.fail() || openMark.failed()) {
            out.close(ZtGlobalStatus());
            if (openFailed)
                ZtError(openFailed, shown);
            reported = true;
            return false;
        }
        write(out);
        const bool wrote = !ZtLastStatusIsError() && !out.fail();
        // Closing comes before either result is tested, so a failed write still closes the stream.
        const bool closed = out.close(ZtGlobalStatus());
        if (!wrote || !closed) {
            ZtError(writeFailed, shown);
            reported = true;
            return false;
        }
        return true;
    });
    // Covers a failed replace that the callback did not report itself.
    if (!saved && !reported)
        ZtError(writeFailed, shown);
    return saved;
}
