// The dispatcher through a recording handler: what it prints, what it returns and which
// operation it calls with which arguments.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CommandLineOperationHandlerInterface.h"

namespace {

// Records the one call it gets as text and answers a chosen status.
class RecordingHandler final : public CommandLineOperationHandlerInterface
{
public:
    // The answer is fixed at construction and returned by all four operations, so a status that
    // differs from it must have been produced by the dispatcher and not by an operation.
    explicit RecordingHandler(int answer) : answer_(answer) {}

    int removePass(const ZtStr& inputPath, const ZtStr& passName, const ZtStr& outputPath) override
    {
        // The text follows the parameter order of the call and not that of the command line:
        // "removepass p a.cm b.cm" is recorded as "removePass(a.cm,p,b.cm);". Swapped arguments in
        // the dispatcher therefore show up as a different text.
        record("removePass(" + text(inputPath) + "," + text(passName) + "," + text(outputPath) + ")");
        return answer_;
    }
    int removeEmptyPasses(const ZtStr& inputPath, const ZtStr& outputPath) override
    {
        record("removeEmptyPasses(" + text(inputPath) + "," + text(outputPath) + ")");
        return answer_;
    }
    int makeMirror(const ZtStr& inputPath, const ZtStr& outputPath, const MakeMirrorOptions& options) override
    {
        // Both flags are written out even when they are off, so an option that is set by mistake
        // changes the text just as a lost one does.
        record("makeMirror(" + text(inputPath) + "," + text(outputPath) + ",pos=" +
               (options.usePos ? "1" : "0") + ",z=" + (options.globalZ ? "1" : "0") + ")");
        return answer_;
    }
    int addSourceSuffix(const ZtStr& suffix, const ZtStr& inputPath, const ZtStr& outputPath) override
    {
        record("addSourceSuffix(" + text(suffix) + "," + text(inputPath) + "," + text(outputPath) + ")");
        return answer_;
    }

    // Stays empty as long as no operation is reached, which is how the usage and error cases prove
    // that nothing ran. Calls are appended, so a second call would show as a second entry ending
    // in a semicolon.
    std::string calls;

private:
    // A null string gets its own text, so that it cannot be mistaken for an empty argument in the
    // recorded call.
    static std::string text(const ZtStr& s) { return s.isNull() ? "<null>" : std::string(s.chars()); }
    void record(const std::string& call) { calls += call + ";"; }

    int answer_;
};

// What one run left behind. The status is the return value of run, err is the text it wrote to the
// stream it was given, and calls is the handler's record, copied out before the handler goes away.
struct RunResult
{
    std::string err;
    int status;
    std::string calls;
};

// Puts the program name in front of the arguments and runs a fresh handler, so no record carries
// over between runs. The default answer 0 means that a status of 1 in the table below comes from
// the dispatcher itself.
RunResult runWith(const std::vector<std::string>& args, int answer = 0)
{
    std::vector<std::string> storage;
    storage.push_back("rigsmith");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The vector now holds its final size. The pointers refer to the characters inside the
    // strings, so adding to storage after this loop could leave them dangling. An empty argument
    // is fine too: &s[0] then points at its terminating null.
    for (std::string& s : storage)
        argv.push_back(&s[0]);
    // Ends the vector with a null pointer as main's argv does. The count passed to run comes from
    // storage and leaves this entry out: "-v" gives a count of 2 and three pointers.
    argv.push_back(nullptr);

    RecordingHandler handler(answer);
    std::ostringstream err;
    int status = handler.run(err, static_cast<int>(storage.size()), argv.data());
    return {err.str(), status, handler.calls};
}

// Builds the expected -changes text from a table, with the indentation kept as a flag. An indented
// line starts with 12 blanks, and every line ends in a newline, the last one included; the test
// adds the blank lines around the whole.
std::string changeLog()
{
    struct Line { bool indented; const char* text; };
    static const Line lines[] = {
        {false, "2025-01-23: version 0.2.2"},
        {true, "The addsourcesuffix operation wasn't working correctly for"},
        {true, "expressions that were using the \"T:\" prefix for target"},
        {true, "body names."},
        {false, "2024-01-11: version 0.2.1"},
        {true, "If a mirror body is not found, it now prints a warning"},
        {true, "and ignores the body instead of giving an error."},
        {false, "2023-03-16: version 0.2.0"},
        {true, "Added -global_z option to the makemirror operation."},
        {false, "2022-08-02: version 0.1.1"},
        {true, "Added rw_*/lw_* to the mirror body name patterns that"},
        {true, "the makemirror operation uses."},
        {false, "2022-01-27: version 0.1.0"},
        {true, "Added addsourcesuffix operation."},
        {true, "Added makemirror operation."},
        {false, "2017-06-26: version 0.0.2"},
        {true, "Added -changes."},
        {true, "Added removeemptypasses operation."},
        {false, "2017-03-21: version 0.0.1"},
        {true, "Added removepass operation."},
    };
    std::string log;
    for (const Line& line : lines)
        log += std::string(line.indented ? 12 : 0, ' ') + line.text + "\n";
    return log;
}

const std::string kMirrorUsage =
    "Usage: rigsmith makemirror [<options>] <input anm> <output cm>\n\n"
    "  Options:\n"
    "    -pos: Use pos expressions to account for bone-length differences.\n"
    "    -global_z: Mirror globally across the Z axis instead of the X axis.\n\n";
const std::string kSuffixUsage = "Usage: rigsmith addsourcesuffix <suffix> <input cm> <output cm>\n";
const std::string kRemovePassUsage = "Usage: rigsmith removepass <pass_name> <input cm> <output cm>\n";
const std::string kRemoveEmptyUsage = "Usage: rigsmith removeemptypasses <input cm> <output cm>\n";
// Joins the usage strings defined above it. Strings at namespace scope in one source file are
// initialised from top to bottom, so this definition has to stay below the four it uses, or it
// would read strings that are not constructed yet.
const std::string kFullUsage = "\nUsage: rigsmith -v\nUsage: rigsmith -changes\n" + kMirrorUsage +
                               kSuffixUsage + kRemovePassUsage + kRemoveEmptyUsage + "\n";

// One command line without the program name, and the three results it must give. An empty calls
// text states that no operation may be reached.
struct Case
{
    std::vector<std::string> args;
    std::string err;
    int status;
    std::string calls;
};

TEST(Dispatcher, PrintsAndCallsAsTheCommandLineSays)
{
    const std::vector<Case> cases = {
        // Informational switches only count when they stand alone.
        {{}, kFullUsage, 1, ""},
        {{"-v"}, "rigsmith 0.2.2\n", 0, ""},
        {{"-changes"}, "\n" + changeLog() + "\n\n", 0, ""},
        {{"-v", "x"}, "Unknown operation: -v\n", 1, ""},
        {{"-changes", "-v"}, "Unknown operation: -changes\n", 1, ""},
        {{"-V"}, "Unknown operation: -V\n", 1, ""},
        {{"Removepass", "p", "a.cm", "b.cm"}, "Unknown operation: Removepass\n", 1, ""},
        {{""}, "Unknown operation: \n", 1, ""},
        // The pass name comes first on the command line and second in the call.
        {{"removepass", "p", "a.cm", "b.cm"}, "", 0, "removePass(a.cm,p,b.cm);"},
        {{"removepass", "a.cm", "b.cm"}, kRemovePassUsage, 1, ""},
        {{"removepass", "p", "a.cm", "b.cm", "c"}, kRemovePassUsage, 1, ""},
        {{"removepass"}, kRemovePassUsage, 1, ""},
        {{"removeemptypasses", "a.cm", "b.cm"}, "", 0, "removeEmptyPasses(a.cm,b.cm);"},
        {{"removeemptypasses", "a.cm"}, kRemoveEmptyUsage, 1, ""},
        {{"removeemptypasses", "a.cm", "b.cm", "c"}, kRemoveEmptyUsage, 1, ""},
        {{"addsourcesuffix", "_L", "a.cm", "b.cm"}, "", 0, "addSourceSuffix(_L,a.cm,b.cm);"},
        {{"addsourcesuffix", "a.cm", "b.cm"}, kSuffixUsage, 1, ""},
        {{"addsourcesuffix", "_L", "a.cm", "b.cm", "c"}, kSuffixUsage, 1, ""},
        // makemirror: options before the two paths, any order, repeats allowed.
        {{"makemirror", "a.anm", "b.cm"}, "", 0, "makeMirror(a.anm,b.cm,pos=0,z=0);"},
        {{"makemirror", "-pos", "a.anm", "b.cm"}, "", 0, "makeMirror(a.anm,b.cm,pos=1,z=0);"},
        {{"makemirror", "-global_z", "a.anm", "b.cm"}, "", 0, "makeMirror(a.anm,b.cm,pos=0,z=1);"},
        {{"makemirror", "-pos", "-global_z", "-pos", "a.anm", "b.cm"}, "", 0,
         "makeMirror(a.anm,b.cm,pos=1,z=1);"},
        {{"makemirror", "a.anm", "b.cm", "-pos"}, kMirrorUsage, 1, ""},
        {{"makemirror", "-pos"}, kMirrorUsage, 1, ""},
        {{"makemirror", "-pos", "-global_z"}, kMirrorUsage, 1, ""},
        {{"makemirror"}, kMirrorUsage, 1, ""},
        {{"makemirror", "a.anm"}, kMirrorUsage, 1, ""},
        {{"makemirror", "-POS", "a.anm", "b.cm"}, kMirrorUsage, 1, ""},
        {{"makemirror", "-pos", "x", "a.anm", "b.cm"}, kMirrorUsage, 1, ""},
    };
    for (const Case& c : cases) {
        // Each argument is quoted in the trace, so an empty one stays visible as '' and an
        // argument holding a blank is not read as two.
        std::string line;
        for (const std::string& a : c.args)
            line += " '" + a + "'";
        SCOPED_TRACE("rigsmith" + line);
        RunResult result = runWith(c.args);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.calls, c.calls);
    }
}

TEST(Dispatcher, ReturnsTheOperationsStatusUnchanged)
{
    const std::vector<std::vector<std::string>> commands = {
        {"removepass", "p", "a.cm", "b.cm"},
        {"removeemptypasses", "a.cm", "b.cm"},
        {"makemirror", "a.anm", "b.cm"},
        {"addsourcesuffix", "_L", "a.cm", "b.cm"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        // The value 7 is neither of the statuses the dispatcher gives by itself in the table
        // above. A dispatcher that reduced an operation's status to 0 or 1 would pass with the
        // first two values and fail with this one.
        for (int answer : {0, 1, 7}) {
            RunResult result = runWith(command, answer);
            EXPECT_EQ(result.status, answer);
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST(Dispatcher, NoArgumentVectorAtAllPrintsTheUsage)
{
    RecordingHandler handler(0);
    std::ostringstream err;
    // Here even the program name is missing and the count is 0, unlike the empty case of the
    // table, where runWith still passes a count of 1. Code that subtracts one from the count or
    // reads argv[0] first would go wrong here.
    char* argv[] = {nullptr};
    EXPECT_EQ(handler.run(err, 0, argv), 1);
    EXPECT_EQ(err.str(), kFullUsage);
    EXPECT_EQ(handler.calls, "");
}

}  // namespace
