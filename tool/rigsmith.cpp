// rigsmith: edits character-map files. Everything it prints goes to standard error.
#include <iostream>

#include "CharacterMapOperations.h"
#include "CommandLineOperationHandlerInterface.h"
#include "MakeMirror.h"
#include "ZgTextureRegistry.h"
#include "ZtFatal.h"

namespace {

// The operations of the tool, each forwarded to its implementation.
class OperationHandler final : public CommandLineOperationHandlerInterface
{
public:
    int removePass(const ZtStr& inputPath, const ZtStr& passName, const ZtStr& outputPath) override
    {
        return ::removePass(inputPath, passName, outputPath, std::cerr);
    }
    int removeEmptyPasses(const ZtStr& inputPath, const ZtStr& outputPath) override
    {
        return ::removeEmptyPasses(inputPath, outputPath, std::cerr);
    }
    int makeMirror(const ZtStr& inputPath, const ZtStr& outputPath, const MakeMirrorOptions& options) override
    {
        return ::makeMirror(inputPath, outputPath, options, std::cerr);
    }
    int addSourceSuffix(const ZtStr& suffix, const ZtStr& inputPath, const ZtStr& outputPath) override
    {
        return ::addSourceSuffix(suffix, inputPath, outputPath, std::cerr);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Memory that runs out ends the run with "ERROR: Out of memory." and status 1.
    ZtInstallOutOfMemoryHandler();
#ifdef RIGSMITH_LEAVE_MAPS_TO_EXIT
    leaveMapsToProcessExit();
#endif
    OperationHandler handler;
    const int status = handler.run(std::cerr, argc, argv);
#ifndef RIGSMITH_LEAVE_MAPS_TO_EXIT
    // The registry keeps the textures makemirror's materials read (never uploaded) to the
    // process exit; checked builds free them so that leak checks stay meaningful.
    ZgClearTextureRegistry();
#endif
    return status;
}
