/*
 * Turns the argument vector into one call of a handler operation, or into text on err. A lone -v
 * or -changes is looked for first, then a missing operation, then the operation word, which must
 * match exactly. An operation is called only when its arguments have the right count and form;
 * otherwise its own usage text is printed and the result is 1. Paths and names are passed on as
 * given, so judging them is left to the operation.
 */
#include "CommandLineOperationHandlerInterface.h"

#include <ostream>

namespace {

const char kVersion[] = "rigsmith 0.2.2\n";

const char kChangeLog[] =
    "2025-01-23: version 0.2.2\n"
    "            The addsourcesuffix operation wasn't working correctly for\n"
    "            expressions that were using the \"T:\" prefix for target\n"
    "            body names.\n"
    "2024-01-11: version 0.2.1\n"
    "            If a mirror body is not found, it now prints a warning\n"
    "            and ignores the body instead of giving an error.\n"
    "2023-03-16: version 0.2.0\n"
    "            Added -global_z option to the makemirror operation.\n"
    "2022-08-02: version 0.1.1\n"
    "            Added rw_*/lw_* to the mirror body name patterns that\n"
    "            the makemirror operation uses.\n"
    "2022-01-27: version 0.1.0\n"
    "            Added addsourcesuffix operation.\n"
    "            Added makemirror operation.\n"
    "2017-06-26: version 0.0.2\n"
    "            Added -changes.\n"
    "            Added removeemptypasses operation.\n"
    "2017-03-21: version 0.0.1\n"
    "            Added removepass operation.\n";

const char kUsageInfo[] = "Usage: rigsmith -v\nUsage: rigsmith -changes\n";
const char kUsageMakeMirror[] =
    "Usage: rigsmith makemirror [<options>] <input anm> <output cm>\n"
    "\n"
    "  Options:\n"
    "    -pos: Use pos expressions to account for bone-length differences.\n"
    "    -global_z: Mirror globally across the Z axis instead of the X axis.\n"
    "\n";
const char kUsageAddSourceSuffix[] = "Usage: rigsmith addsourcesuffix <suffix> <input cm> <output cm>\n";
const char kUsageRemovePass[] = "Usage: rigsmith removepass <pass_name> <input cm> <output cm>\n";
const char kUsageRemoveEmptyPasses[] = "Usage: rigsmith removeemptypasses <input cm> <output cm>\n";

// Options come first, in any order and number; then exactly the two paths.
bool parseMakeMirror(int argc, char** argv, MakeMirrorOptions* options, ZtStr* inputPath,
                     ZtStr* outputPath)
{
    // For "makemirror -pos in.anm out.cm" argc is 5: index 2 sets usePos, then index 3 equals argc
    // - 2 and takes the words at 3 and 4 as the paths. Options are tested first, so an input path
    // spelled like an option counts as that option.
    for (int i = 2; i < argc; ++i) {
        ZtStr word(argv[i]);
        if (word == "-pos") {
            options->usePos = true;
        } else if (word == "-global_z") {
            options->globalZ = true;
        } else if (i == argc - 2) {
            *inputPath = word;
            *outputPath = ZtStr(argv[i + 1]);
            return true;
        } else {
            // An unknown option, a lone path or a surplus word ends here, because it does not
            // stand last but one.
            return false;
        }
    }
    // Reached when there are no operands or only options.
    return false;
}

}  // namespace

int CommandLineOperationHandlerInterface::run(std::ostream& err, int argc, char** argv)
{
    // These words count only as the sole argument: "-v extra" has argc 3 and ends as an unknown
    // operation.
    ZtStr candidate = argc == 2 ? ZtStr(argv[1]) : ZtStr();
    if (candidate == "-v") {
        err << kVersion;
        return 0;
    }
    if (candidate == "-changes") {
        err << "\n" << kChangeLog << "\n" << "\n";
        return 0;
    }
    // Must precede the use of argv[1] as the operation, which needs at least two entries.
    if (argc < 2) {
        err << "\n" << kUsageInfo << kUsageMakeMirror << kUsageAddSourceSuffix << kUsageRemovePass
            << kUsageRemoveEmptyPasses << "\n";
        return 1;
    }

    ZtStr operation(argv[1]);
    if (operation == "removepass") {
        // Program, operation and three operands make five; the pass name comes first on the
        // command line but second in the call.
        if (argc == 5)
            return removePass(ZtStr(argv[3]), ZtStr(argv[2]), ZtStr(argv[4]));
        err << kUsageRemovePass;
        return 1;
    }
    if (operation == "removeemptypasses") {
        if (argc == 4)
            return removeEmptyPasses(ZtStr(argv[2]), ZtStr(argv[3]));
        err << kUsageRemoveEmptyPasses;
        return 1;
    }
    if (operation == "makemirror") {
        MakeMirrorOptions options;
        ZtStr inputPath;
        ZtStr outputPath;
        if (parseMakeMirror(argc, argv, &options, &inputPath, &outputPath))
            return makeMirror(inputPath, outputPath, options);
        err << kUsageMakeMirror;
        return 1;
    }
    if (operation == "addsourcesuffix") {
        if (argc == 5)
            return addSourceSuffix(ZtStr(argv[2]), ZtStr(argv[3]), ZtStr(argv[4]));
        err << kUsageAddSourceSuffix;
        return 1;
    }
    err << "Unknown operation: " << operation << "\n";
    return 1;
}
