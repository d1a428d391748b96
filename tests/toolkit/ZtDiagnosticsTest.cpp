/*
 * Tests several small helpers of the toolkit: a stack of crash notes, the check of body names,
 * common prefixes and suffixes of names, the test for switch words and the comparison of names.
 * Most tests run a table of inputs with their expected results. Misuse of the crash stack ends the
 * process, so those cases run as death tests.
 */
#include "ZtDiagnostics.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZtStatus.h"

namespace {

// Gives a null string a text of its own, so a case that expects "" also demands that the result is
// not null.
std::string str(const ZtStr& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

void printText(const void* arg, std::ostream& out)
{
    out << "[" << static_cast<const char*>(arg) << "]";
}

TEST(ZtCrashInfoStackTest, PrintsEntriesFromTheBottom)
{
    static ZtCrashInfoStack stack;
    std::ostringstream out;
    {
        // The pusher adds its entry when it is created and removes it when its scope ends. Nested
        // scopes therefore keep the stack in order, as the counts 2, 1 and 0 show.
        ZtCrashInfoPusher outer(stack, printText, "loading");
        {
            ZtCrashInfoPusher inner(stack, printText, "walk.cm");
            EXPECT_EQ(stack.count(), 2u);
            stack.printOn(out);
        }
        EXPECT_EQ(stack.count(), 1u);
    }
    EXPECT_EQ(stack.count(), 0u);
    EXPECT_EQ(out.str(), "[loading][walk.cm]");

    std::ostringstream empty;
    stack.printOn(empty);
    EXPECT_EQ(empty.str(), "");
}

TEST(ZtCrashInfoStackTest, MisuseIsFatal)
{
    struct Case
    {
        const char* message;
        std::function<void()> misuse;
    };
    const std::vector<Case> cases = {
        {"overflow",
         [] {
             ZtCrashInfoStack stack;
             // The "<=" makes one push more than the capacity. TenEntriesFit shows that exactly
             // the capacity is still accepted.
             for (int i = 0; i <= ZtCrashInfoStack::capacity; ++i)
                 stack.push(printText, "x");
         }},
        {"underflow", [] { ZtCrashInfoStack().pop(); }},
        {"invalid print_info_on_fn_ptr",
         [] {
             // Pushing a null function or a null argument is not what fails in the last two cases:
             // printOn is needed to bring out the message.
             ZtCrashInfoStack stack;
             stack.push(nullptr, "x");
             std::ostringstream out;
             stack.printOn(out);
         }},
        {"_printEntryOn: invalid arg_ptr",
         [] {
             ZtCrashInfoStack stack;
             stack.push(printText, nullptr);
             std::ostringstream out;
             stack.printOn(out);
         }},
    };
    for (const Case& c : cases) {
        // The message, then the class name and the message again.
        std::string expected = std::string("^") + c.message + "ZtCrashInfoStack: " + c.message + "\n$";
        // The misuse runs in a child process. The anchors make the pattern cover the whole error
        // output, for example "underflowZtCrashInfoStack: underflow" and a newline, so additional
        // text fails too.
        EXPECT_DEATH(c.misuse(), expected) << c.message;
    }
}

TEST(ZtCrashInfoStackTest, TenEntriesFit)
{
    ZtCrashInfoStack stack;
    for (int i = 0; i < ZtCrashInfoStack::capacity; ++i)
        stack.push(printText, "e");
    std::ostringstream out;
    stack.printOn(out);
    EXPECT_EQ(out.str(), "[e][e][e][e][e][e][e][e][e][e]");
}

TEST(ZtBodyNameTest, ValidCharacters)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"L_hand-1:tip.2", true},
        {"a b", false},
        {"a\tb", false},
        {"arm\n", false},
        {"\xc3\xa9paule", false},   // not alphanumeric in the C classification
    };
    for (const Case& c : cases) {
        ZtStatusChain chain;
        EXPECT_EQ(isValidBodyName(ZtStr(c.name), chain), c.valid) << c.name;
        // A message must appear exactly when the name is rejected; a valid name leaves the chain
        // empty.
        EXPECT_EQ(chain.hasMessages(), !c.valid) << c.name;
    }
    ZtStatusChain chain;
    isValidBodyName(ZtStr("left arm"), chain);
    ASSERT_TRUE(chain.hasMessages());
    EXPECT_TRUE(chain.latest()->isError());
    EXPECT_STREQ(chain.latest()->message().chars(), "Body name \"left arm\" has invalid characters.");
}

TEST(ZtCommonAffixesTest, PrefixAndSuffixOfNameSets)
{
    struct Case
    {
        std::set<ZtStr> names;
        const char* prefix;
        const char* suffix;
    };
    // For "xay" and "xaxay" the common prefix is "xa" and the common suffix "xay". Together they
    // need 5 characters, but "xay" has 3, so they overlap by 2. With 2 taken off each, the prefix
    // is "" and the suffix "y". A set of one name or none has no common affixes.
    const std::vector<Case> cases = {
        {{"LeftHandIndex1", "LeftHandMiddle1", "LeftHandRing1"}, "LeftHand", "1"},
        {{"l_arm_jnt", "l_leg_jnt"}, "l_", "_jnt"},
        {{"arm", "leg"}, "", ""},
        {{"hip"}, "", ""},
        {{}, "", ""},
        {{"hand", "hand_tip"}, "hand", ""},
        // One name inside the other at both ends: the affixes are shortened so that
        // they never overlap within a name.
        {{"xay", "xaxay"}, "", "y"},
        {{"ab", "aab"}, "", "b"},
        {{"toe", "toe_toe"}, "", ""},
    };
    for (const Case& c : cases) {
        // Both strings start with old content, which shows that it is replaced even when the
        // result is empty.
        ZtStr prefix("stale");
        ZtStr suffix("stale");
        prefix.setCommonAffixes(suffix, c.names);
        EXPECT_EQ(str(prefix), c.prefix);
        EXPECT_EQ(str(suffix), c.suffix);
        for (const ZtStr& name : c.names) {
            // The rule behind the shortening: prefix and suffix fit side by side into every name,
            // so both can be cut off without taking a character twice.
            EXPECT_LE(prefix.length() + suffix.length(), name.length()) << name.chars();
            EXPECT_EQ(name.comparePrefix(prefix.chars()), 0) << name.chars();
            EXPECT_TRUE(name.endsWith(suffix)) << name.chars();
        }
    }
}

TEST(ZtCommonAffixesTest, CommonPrefix)
{
    struct Case
    {
        std::set<ZtStr> names;
        const char* prefix;
    };
    // "abc" and "abd" share "ab", but "xyz" leaves nothing. A further name can only shorten the
    // prefix, and a single name gives "".
    const std::vector<Case> cases = {
        {{"LeftArm", "LeftLeg", "LeftFoot"}, "Left"},
        {{"Left", "LeftLeg"}, "Left"},
        {{"abc", "abd", "xyz"}, ""},   // the no-match marker never comes back
        {{"only"}, ""},
    };
    for (const Case& c : cases) {
        ZtStr prefix("stale");
        prefix.setCommonPrefix(c.names);
        EXPECT_EQ(str(prefix), c.prefix);
    }
}

TEST(ZtCommonAffixesTest, SuffixFinder)
{
    ZtCommonSuffixFinder finder;
    EXPECT_EQ(str(finder.result()), "");
    finder.add("arm_l");
    EXPECT_EQ(str(finder.result()), "");   // one name is not enough
    finder.add("leg_l");
    EXPECT_EQ(str(finder.result()), "_l");
    finder.add("foot");
    EXPECT_EQ(str(finder.result()), "");
    finder.add("hand_l");                 // once gone, the common end stays gone
    EXPECT_EQ(str(finder.result()), "");

    ZtCommonSuffixFinder withEmpty;
    withEmpty.add("arm_l");
    // An empty name counts as a name that shares nothing, so the later "leg_l" cannot bring "_l"
    // back.
    withEmpty.add("");
    withEmpty.add("leg_l");
    EXPECT_EQ(str(withEmpty.result()), "");
}

TEST(ZtSwitchWordTest, DashWordsThatAreNoNumbers)
{
    struct Case
    {
        const char* word;
        bool isSwitch;
    };
    // A minus sign followed by a number is a value, not a switch, so "-5" can be an argument.
    // "-inf" counts as a switch although strtod would read it as a number. Empty and null words
    // are no switches.
    const std::vector<Case> cases = {
        {"-v", true},     {"-changes", true}, {"--all", true}, {"-", true},
        {"-inf", true},   {"-5", false},      {"-1.5e3", false}, {"-0", false},
        {"v", false},     {"5", false},       {"", false},     {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSwitchWord(ZtStr(c.word)), c.isSwitch) << (c.word ? c.word : "<null>");
}

TEST(ZtCompareLocaleTest, OrdersNames)
{
    // a2 is a second object with the same text, so the result 0 comes from the content and not
    // from equal addresses. For the others only the sign is tested.
    ZtStr a("alpha"), b("beta"), a2("alpha");
    EXPECT_LT(ZtCompareLocale(&a, &b), 0);
    EXPECT_GT(ZtCompareLocale(&b, &a), 0);
    EXPECT_EQ(ZtCompareLocale(&a, &a2), 0);
}

}  // namespace
