// The command line of rigsmith: the operation interface and its dispatcher.
//
// run() reads the argument vector, prints the version, the change log or the usage text
// itself and otherwise calls one operation of the handler. Everything it prints goes to
// the stream it is given (the tool passes the standard error stream); nothing goes to
// standard output. Each operation returns the exit status it wants: 0 on success, 1 on
// failure, and run() returns it unchanged.
#ifndef COMMANDLINEOPERATIONHANDLERINTERFACE_H
#define COMMANDLINEOPERATIONHANDLERINTERFACE_H

#include <iosfwd>

#include "ZtStr.h"

// The options of makemirror, both false at first.
struct MakeMirrorOptions
{
    bool usePos = false;    // -pos: pos expressions account for bone-length differences
    bool globalZ = false;   // -global_z: mirror across the Z axis instead of the X axis
};

class CommandLineOperationHandlerInterface
{
public:
    virtual int removePass(const ZtStr& inputPath, const ZtStr& passName, const ZtStr& outputPath) = 0;
    virtual int removeEmptyPasses(const ZtStr& inputPath, const ZtStr& outputPath) = 0;
    virtual int makeMirror(const ZtStr& inputPath, const ZtStr& outputPath, const MakeMirrorOptions& options) = 0;
    virtual int addSourceSuffix(const ZtStr& suffix, const ZtStr& inputPath, const ZtStr& outputPath) = 0;

    // The dispatcher. argc counts the program name in argv[0].
    int run(std::ostream& err, int argc, char** argv);

protected:
    // Handlers live on the stack of their user and are never deleted through this class.
    CommandLineOperationHandlerInterface() = default;
    CommandLineOperationHandlerInterface(const CommandLineOperationHandlerInterface&) = default;
    CommandLineOperationHandlerInterface& operator=(const CommandLineOperationHandlerInterface&) = default;
    ~CommandLineOperationHandlerInterface() = default;
};

#endif
