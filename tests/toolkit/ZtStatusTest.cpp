/*
 * Checks a chain of error and warning messages that is kept newest first, from adding and editing
 * messages to printing them. Local chains are used for layout, wrapping, formatting and copying,
 * while the convenience functions work on one process-wide chain that tests share. Because that
 * chain outlives a test, it is emptied around its uses, by a fixture or by hand. A report prints
 * the chain, empties it and returns whether the newest message was an error. The last tests cover
 * marks that notice new errors and a scope that sets older messages aside for a while.
 */
#include "ZtStatus.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>
#include "TestSupport.h"

namespace {

// One message to be added by fill, which treats 0 as an error and any other severity as a warning.
struct Message {
    int severity;   // 0 error, 1 warning
    const char* text;
};

// Builds a chain from messages listed oldest first.
void fill(ZtStatusChain& chain, const std::vector<Message>& oldestFirst)
{
    // Each call puts its message on top, so the list {a, b} leaves b as latest() and a as its
    // older().
    for (const Message& m : oldestFirst) {
        if (m.severity == 0)
            chain.error(ZtStr(m.text));
        else
            chain.warning(ZtStr(m.text));
    }
}

// Empties the global chain before and after each test, so that neither messages from an earlier
// test nor leftovers of a failed one reach the next.
class GlobalStatusTest : public testing::Test {
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override
    {
        ZtGlobalStatus().clear();
        // The hook goes too, because CancelCheck registers the address of a local variable that is
        // gone once its body has returned.
        ZtSetCancelHook(nullptr, nullptr);
    }
};

}  // namespace

TEST(ZtStatusChainTest, ReportLayout)
{
    // Eight words of nine letters and seven blanks make 79 columns. Seven words with six blanks
    // take 69 and still fit in 70, so the eighth word moves to the next line, which is why the
    // cases cut at 69.
    const std::string eightWords =
        "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff ggggggggg hhhhhhhhh";
    struct Case {
        const char* name;
        std::vector<Message> oldestFirst;
        std::string expected;
        bool result;
    };
    // The newest message alone decides prefix, indent and result. Continuation lines are indented
    // by the prefix's width, 7 blanks for "ERROR: " and 9 for "WARNING: ", even where the older
    // message has the other severity.
    const std::vector<Case> cases = {
        {"empty chain prints nothing", {}, "", false},
        {"errors, newest first",
         {{0, "Invalid datafile header id."}, {0, "Unable to read file 'a.cm'."}},
         "\n\nERROR: Unable to read file 'a.cm'.\n       Invalid datafile header id.\n\n", true},
        {"warning newest sets prefix and indent for every line",
         {{0, "An error."}, {1, "A warning."}},
         "\n\nWARNING: A warning.\n         An error.\n\n", false},
        {"embedded line feed becomes a continuation line (error)",
         {{0, "First line.\nSecond line."}},
         "\n\nERROR: First line.\n       Second line.\n\n", true},
        {"embedded line feed in an older message follows the newest severity",
         {{0, "Cause one.\nCause two."}, {1, "Careful."}},
         "\n\nWARNING: Careful.\n         Cause one.\n         Cause two.\n\n", false},
        {"text over 70 columns wraps at a blank",
         {{0, eightWords.c_str()}},
         "\n\nERROR: " + eightWords.substr(0, 69) + "\n       hhhhhhhhh\n\n", true},
        {"wrapped warning continues under the text",
         {{1, eightWords.c_str()}},
         "\n\nWARNING: " + eightWords.substr(0, 69) + "\n         hhhhhhhhh\n\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZtStatusChain chain;
        fill(chain, c.oldestFirst);
        std::ostringstream out;
        EXPECT_EQ(chain.report(out), c.result);
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_FALSE(chain.hasMessages());
        // The first report has emptied the chain, so a second one prints nothing and returns false
        // even after an error.
        std::ostringstream again;
        EXPECT_FALSE(chain.report(again));
        EXPECT_EQ(again.str(), "");
    }
}

TEST(ZtStatusChainTest, PrintStatusFormsAndText)
{
    const std::string longText(40, 'x');
    // Two words of 40 letters and a blank pass the 70-column limit by 11, so wrapping shows as a
    // break at the only blank.
    const std::string text = longText + " " + longText;   // 81 columns
    ZtStatusChain chain;
    chain.error(ZtStr("Older."));
    chain.error(ZtStr(text.c_str()));

    std::ostringstream stored;
    // The form with a prefix and a last argument of 1 keeps the 81-column line whole; the form
    // below, called with 0, wraps it and picks the prefix itself.
    ZtPrintStatus(stored, *chain.latest(), "ERROR: ", 1);
    EXPECT_EQ(stored.str(), "\n\nERROR: " + text + "\n       Older.\n\n");

    std::ostringstream wrapped;
    ZtPrintStatus(wrapped, *chain.latest(), 0);
    EXPECT_EQ(wrapped.str(), "\n\nERROR: " + longText + "\n       " + longText + "\n       Older.\n\n");
    EXPECT_EQ(std::string(ZtStatusText(*chain.latest()).chars()), wrapped.str());

    // Printing does not clear.
    EXPECT_EQ(messageTexts(chain).size(), 2u);

    // A default message is an error with a null text; it prints as empty.
    ZtStatus blank;
    EXPECT_TRUE(blank.isError());
    EXPECT_TRUE(blank.message().isNull());
    EXPECT_EQ(std::string(ZtStatusText(blank).chars()), "\n\nERROR: \n\n");
}

TEST(ZtStatusChainTest, AddingFormattingAndEditing)
{
    ZtStatusChain chain;
    EXPECT_FALSE(chain.hasMessages());
    EXPECT_FALSE(chain.isWarning());
    EXPECT_EQ(chain.latest(), nullptr);

    // A plain character pointer is taken as a printf format with arguments, unlike a ZtStr.
    chain.error("Unable to open \"%s\".", "a.cm");
    chain.addWarning("Value %d ignored.", 7);
    EXPECT_TRUE(chain.isWarning());
    chain.addError("%s", "Top.");
    // Neither of these two calls adds a message. addDetail puts its line below the text of the
    // newest message and addContext above it, so "Top." becomes "context c", "Top.", "detail 1",
    // and the chain ends with four messages.
    chain.addDetail("detail %d", 1);
    chain.addContext("context %s", "c");
    chain.warning(ZtStr("100% literal"));   // a ZtStr text is not a format
    EXPECT_EQ(messageTexts(chain), (std::vector<std::string>{"100% literal", "context c\nTop.\ndetail 1",
                                                       "Value 7 ignored.", "Unable to open \"a.cm\"."}));
    EXPECT_TRUE(chain.isWarning());
    EXPECT_TRUE(chain.latest()->isWarning());
    EXPECT_TRUE(chain.latest()->older()->isError());

    // Formatted texts are cut at 1023 characters (a quote longer than 200 bytes is cut
    // sooner unless its precision is given).
    const std::string big(2000, 'q');
    // The precision of 2000 switches off the 200-byte cut for quotes, which leaves the limit of
    // 1023 as the one that applies.
    chain.error("%.2000s", big.c_str());
    EXPECT_EQ(chain.latest()->message().length(), 1023);
    chain.clear();
    EXPECT_FALSE(chain.hasMessages());

    // Without a newest message the line helpers leave the chain empty.
    chain.addDetail("x");
    chain.addContext("y");
    EXPECT_FALSE(chain.hasMessages());
}

// A quoted text longer than 200 bytes is cut to 200 bytes and "..."; other conversions
// keep their arguments in step.
TEST(ZtStatusChainTest, LongQuotesAreCut)
{
    const std::string exact(200, 'a');
    const std::string longer = std::string(200, 'b') + "tail";
    const std::string cut = std::string(200, 'b') + "...";
    ZtStatusChain chain;
    // Copies the newest text into a std::string, so that it is compared by content.
    auto newest = [&] { return std::string(chain.latest()->message().chars()); };

    chain.error("Line '%s'.", exact.c_str());
    EXPECT_EQ("Line '" + exact + "'.", newest());
    chain.error("Line '%s'.", longer.c_str());
    EXPECT_EQ("Line '" + cut + "'.", newest());
    // The arguments differ in size and kind, so a conversion that is stepped over wrongly would
    // spoil the ones after it; "short" at the end proves they stayed in step. The null pointer
    // prints as "(nil)" in glibc, and 2.5 in a width of 5 gains a leading blank.
    chain.error("%d %ld %zu %lld %c %5.2f %s %p %% %s", 1, 2L, static_cast<size_t>(3), 4LL, 'x', 2.5,
                longer.c_str(), static_cast<void*>(nullptr), "short");
    EXPECT_EQ("1 2 3 4 x  2.50 " + cut + " (nil) % short", newest());
    // Each star takes an int of its own: 3 is the width for 7, giving "  7", and 2 the precision
    // for "abc", giving "ab". Only then does the long quote get its turn.
    chain.error("%*d|%.*s|%s", 3, 7, 2, "abc", longer.c_str());
    EXPECT_EQ("  7|ab|" + cut, newest());
    // The text has 204 bytes, more than the usual 200 but within the 300 asked for, so it stays
    // whole.
    chain.warning("%.300s", longer.c_str());   // a precision of the caller's own stands
    EXPECT_EQ(longer, newest());
    chain.addDetail("%s", longer.c_str());
    EXPECT_EQ(longer + "\n" + cut, newest());

    // A 10 MB text gives a message of the format's size.
    const std::string huge(10 * 1024 * 1024, 'z');
    // The quote shrinks to 203 bytes, and the few fixed words around it keep the message far below
    // the limit.
    ZtError("No ':' or '{' following tag '%s'.", huge.c_str());
    EXPECT_LT(ZtGlobalStatus().latest()->message().length(), 1024);
    ZtGlobalStatus().clear();

    // The same cut is available on its own: exactly 200 bytes pass unchanged, 204 are cut, and a
    // null string stays null.
    EXPECT_EQ(exact, std::string(ZtMessageQuote(ZtStr(exact.c_str())).chars()));
    EXPECT_EQ(cut, std::string(ZtMessageQuote(ZtStr(longer.c_str())).chars()));
    EXPECT_TRUE(ZtMessageQuote(ZtStr()).isNull());
}

TEST(ZtStatusTest, MessageOperations)
{
    // Severity 1 makes a warning, 0 an error. The pointer is handed to status, and the test does
    // not delete it.
    ZtStatus* older = new ZtStatus(1, ZtStr("old"), nullptr);
    ZtStatus status(0, ZtStr("middle"), older);
    EXPECT_TRUE(status.isError());
    EXPECT_TRUE(status.hasOlder());
    EXPECT_FALSE(older->hasOlder());
    status.setWarning();
    EXPECT_TRUE(status.isWarning());
    EXPECT_FALSE(status.isError());
    status.setError();
    EXPECT_TRUE(status.isError());
    status.appendLine(ZtStr("after"));
    status.prependLine(ZtStr("before"));
    EXPECT_STREQ(status.message().chars(), "before\nmiddle\nafter");

    // Copies are deep: changing the copy's older message leaves the original alone.
    ZtStatus copy(status);
    copy.older()->appendLine(ZtStr("changed"));
    EXPECT_STREQ(status.older()->message().chars(), "old");
    EXPECT_STREQ(copy.older()->message().chars(), "old\nchanged");
    EXPECT_TRUE(copy.older()->isWarning());

    // Assigning a message its own older part keeps that part's contents.
    ZtStatus head(0, ZtStr("a"), new ZtStatus(1, ZtStr("b"), new ZtStatus(0, ZtStr("c"), nullptr)));
    // The source sits inside head's own older chain, so releasing that chain before the source has
    // been copied would read freed memory. The chain a, b, c becomes b, c.
    head = *head.older();
    EXPECT_STREQ(head.message().chars(), "b");
    EXPECT_TRUE(head.isWarning());
    ASSERT_TRUE(head.hasOlder());
    EXPECT_STREQ(head.older()->message().chars(), "c");
    EXPECT_FALSE(head.older()->hasOlder());
}

TEST(ZtStatusChainTest, CopiesAreIndependent)
{
    ZtStatusChain* original = new ZtStatusChain;
    fill(*original, {{0, "one"}, {1, "two"}, {0, "three"}});
    ZtStatusChain copy(*original);
    ZtStatusChain assigned;
    assigned.error(ZtStr("replaced"));
    assigned = *original;
    assigned = assigned;   // self-assignment keeps the messages
    // The original is first changed and then deleted, so a copy that shared its messages would
    // show the "x" or read freed memory.
    original->latest()->appendLine(ZtStr("x"));
    delete original;
    const std::vector<std::string> expected = {"three", "two", "one"};
    EXPECT_EQ(messageTexts(copy), expected);
    EXPECT_EQ(messageTexts(assigned), expected);
    EXPECT_TRUE(copy.latest()->older()->isWarning());
}

TEST(ZtStatusChainTest, LongChainIsDestroyedAndCopiedWithoutDeepRecursion)
{
    ZtStatusChain chain;
    // With 200000 messages, a destructor or copy that called itself once per message would need
    // that many stack frames and could overflow the stack. Both chains are destroyed at the end of
    // the test.
    for (int i = 0; i < 200000; ++i)
        chain.error(ZtStr("e"));
    ZtStatusChain copy(chain);
    int count = 0;
    for (const ZtStatus* s = copy.latest(); s; s = s->older())
        ++count;
    EXPECT_EQ(count, 200000);
}

TEST_F(GlobalStatusTest, GlobalChainFunctions)
{
    // An empty chain counts as having no error, and so does one whose newest message is a warning.
    EXPECT_FALSE(ZtLastStatusIsError());
    ZtWarning("Warned %d.", 1);
    EXPECT_FALSE(ZtLastStatusIsError());
    ZtError(ZtStr("Failed 100%."));
    EXPECT_TRUE(ZtLastStatusIsError());
    ZtWarning(ZtStr("w"));
    ZtError("Failed %s.", "again");
    EXPECT_EQ(messageTexts(ZtGlobalStatus()),
              (std::vector<std::string>{"Failed again.", "w", "Failed 100%.", "Warned 1."}));

    // The global report goes to standard error, so gtest has to capture it before the call.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ZtReportErrors());
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "\n\nERROR: Failed again.\n       w\n       Failed 100%.\n       Warned 1.\n\n");
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST_F(GlobalStatusTest, ReportErrorAddsContextOnlyAboveAnError)
{
    struct Case {
        const char* name;
        std::vector<Message> oldestFirst;
        std::string expected;
        bool result;
    };
    // The context line is added only when the newest message is an error, as in the last case.
    // With a warning on top or an empty chain the text "Unable to load 'x'." does not appear at
    // all.
    const std::vector<Case> cases = {
        {"empty chain", {}, "", false},
        {"warning newest", {{0, "e"}, {1, "w"}}, "\n\nWARNING: w\n         e\n\n", false},
        {"error newest", {{1, "w"}, {0, "e"}}, "\n\nERROR: Unable to load 'x'.\n       e\n       w\n\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fill adds to whatever the global chain holds; the report at the end of each round
        // empties it, so the cases do not pile up.
        fill(ZtGlobalStatus(), c.oldestFirst);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ZtReportError("Unable to load '%s'.", "x"), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    }
}

namespace {

// Lives outside the test because a plain function used as a hook cannot capture locals.
int hookCalls = 0;

// The user value registered with the hook comes back here and must point to a live bool; the test
// changes that bool to steer the answer.
bool answerFromUserValue(void* userValue)
{
    ++hookCalls;
    return *static_cast<bool*>(userValue);
}

}  // namespace

TEST_F(GlobalStatusTest, CancelCheck)
{
    EXPECT_FALSE(ZtCheckCanceled());   // no hook
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());

    bool cancel = false;
    ZtSetCancelHook(answerFromUserValue, &cancel);
    EXPECT_FALSE(ZtCheckCanceled());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    cancel = true;
    EXPECT_TRUE(ZtCheckCanceled());
    // Two checks ran with the hook set, one per answer; the first check of the test had no hook to
    // call. The positive answer also adds the error "Canceled.".
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(messageTexts(ZtGlobalStatus()), (std::vector<std::string>{"Canceled."}));
    EXPECT_TRUE(ZtLastStatusIsError());
}

TEST(ZtStatusMarkTest, TellsWhetherAStepAddedAnError)
{
    ZtStatusChain chain;
    chain.error("older");
    // Set after the older error, so that only errors added from here on count as the step's.
    ZtStatusMark mark(chain);
    EXPECT_FALSE(mark.failed());       // an older error is not the step's
    chain.warning("a warning");
    EXPECT_FALSE(mark.failed());
    chain.error("the step's");
    chain.warning("a later warning");  // the newest is a warning, the step still failed
    EXPECT_TRUE(mark.failed());
    EXPECT_FALSE(chain.lastIsError());
    chain.clear();
    EXPECT_TRUE(mark.failed());        // clearing does not undo it
    // Starts a new step, which is the only thing here that turns failed() back to false.
    mark.reset();
    EXPECT_FALSE(mark.failed());
}

TEST(ZtOwnMessagesTest, ASaveSeesOnlyItsOwnMessagesAndTheOlderOnesComeBack)
{
    ZtGlobalStatus().clear();
    ZtError("older error");
    {
        // While this object lives, the global chain looks empty of the older error. When the scope
        // ends, that error returns beneath the two new messages, so the newest is still "save
        // error".
        ZtOwnMessages own;
        EXPECT_FALSE(ZtLastStatusIsError());
        ZtWarning("save warning");
        ZtError("save error");
    }
    std::vector<std::string> texts;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        texts.push_back(s->message().chars());
    EXPECT_EQ(texts, (std::vector<std::string>{"save error", "save warning", "older error"}));
    EXPECT_TRUE(ZtLastStatusIsError());
    ZtGlobalStatus().clear();
}
