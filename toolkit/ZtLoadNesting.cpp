/*
 * Keeps a stack of the files being loaded, where each successful enter needs one leave, and a
 * count of files that leave never lowers.
 */
#include "ZtLoadNesting.h"

#include "ZtFile.h"
#include "ZtStatus.h"

ZtLoadNesting::ZtLoadNesting(const char* cycleMessage, const char* tooDeepMessage, const char* tooManyMessage)
    : cycleMessage_(cycleMessage), tooDeepMessage_(tooDeepMessage), tooManyMessage_(tooManyMessage), files_(0)
{
}

bool ZtLoadNesting::enter(const ZtStr& path, ZtStatusChain& status)
{
    if (open_.empty())
        files_ = 0;
    const char* includer = path.isNull() ? "" : path.chars();
    if (!open_.empty() && !open_.back().shown.isNull())
        includer = open_.back().shown.chars();
    // The top-level file is in the stack too: with 101 open, the innermost is 100 levels down and
    // the next is refused.
    if (static_cast<int>(open_.size()) > MaxDepth) {
        status.error(tooDeepMessage_, includer);
        return false;
    }
    if (files_ >= MaxFiles) {
        status.error(tooManyMessage_, includer);
        return false;
    }
    OpenFile file;
    if (!path.isNull()) {
        file.resolved = ZtResolvedFilePath(path).chars();
        file.shown = path;
        // Only files still open are compared, so a file already left may be entered again.
        for (const OpenFile& other : open_) {
            if (other.resolved == file.resolved) {
                status.error(cycleMessage_, path.chars());
                return false;
            }
        }
    }
    open_.push_back(file);
    ++files_;
    return true;
}

void ZtLoadNesting::leave()
{
    if (!open_.empty())
        open_.pop_back();
}
