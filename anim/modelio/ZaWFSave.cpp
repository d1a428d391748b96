/*
 * Writes a text file by way of a replacing save and delivers the resulting messages to the
 * caller's status chain. ZaWFSaveText notes whether that chain already ends in an error, runs save
 * with the global chain set apart, then moves what was gathered. The write callback is reached
 * only after the path check and the pending error test have passed.
 */
#include "ZaWFSave.h"

#include <utility>
#include <vector>

#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"

namespace {

bool save(const ZtStr& path, bool compressed, bool openMessage, bool pending,
          const std::function<void(std::ostream&)>& write)
{
    if (!ZtCheckWritable(path.chars(), ZtGlobalStatus())) {
        if (openMessage)
            ZtError("Unable to open '%s'.", path.chars());
        return false;
    }
    if (pending) {
        ZtError(openMessage ? "Unable to open '%s'." : "Unable to write '%s'.", path.chars());
        return false;
    }
    // Set once the stream callback runs, so a failed save with this still false is reported as an
    // open failure, and with it true as a write failure.
    bool opened = false;
    bool saved = ZtReplaceFile(path, [&](const char* file) {
        opened = false;
        return ZtWriteCheckedFile(file, [&](std::ostream& out) {
            opened = true;
            write(out);
        }, !compressed);
    });
    if (!saved)
        ZtError(opened ? "Unable to write '%s'." : "Unable to open '%s'.", path.chars());
    return saved;
}

// The global chain's messages move to status, oldest first.
void moveMessages(ZtStatusChain& status)
{
    // The chain is walked newest first, so the copies are replayed from the back of the vector.
    std::vector<std::pair<bool, ZtStr>> messages;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        messages.push_back(std::make_pair(s->isError(), s->message()));
    ZtGlobalStatus().clear();
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
        if (m->first)
            status.error(m->second);
        else
            status.warning(m->second);
    }
}

}  // namespace

bool ZaWFSaveText(const ZtStr& path, ZtStatusChain& status, bool compressed, bool openMessage,
                  const std::function<void(std::ostream&)>& write)
{
    // Read before the scope begins, because status may be the global chain itself.
    const bool pending = status.lastIsError();
    // The toolkit's save speaks to the global chain: its messages are gathered apart and
    // then go to status.
    ZtOwnMessages scope;
    bool saved = save(path, compressed, openMessage, pending, write);
    if (&status != &ZtGlobalStatus())
        moveMessages(status);
    return saved;
}
