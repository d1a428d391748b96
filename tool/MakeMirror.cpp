#include "MakeMirror.h"

#include "ZtStatus.h"

int makeMirror(const ZtStr& animationPath, const ZtStr& outputPath, const MakeMirrorOptions& options,
               std::ostream& out)
{
    ZtStatusChain& status = ZtGlobalStatus();
    status.error("makemirror is not available in this build.");
    status.report(out);
    return 1;
}
