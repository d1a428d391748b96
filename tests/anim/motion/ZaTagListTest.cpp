/*
 * Checks an ordered list of name and value tags, held directly or through an owner pointer that
 * may be null. Lists are built with setTag or appendPair and compared as one string from pairsOf,
 * so a wrong order shows up as well as a wrong value. The copy and merge tests follow the flag
 * that lets $$tc_ tags through. The text tests write lists out and read them with two parsers, one
 * for names led by a colon and one for plain name and value pairs. Both parsers consume the text
 * given to them and report on the status chain passed in.
 */
#include "ZaTagList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZtStatus.h"

namespace {

using Messages = std::vector<std::string>;

// Builds through setTag, so a repeated name would replace the earlier value in place instead of
// adding a second pair. The caller owns the result.
std::unique_ptr<ZaTagList> listOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::unique_ptr<ZaTagList> list(new ZaTagList);
    for (const auto& p : pairs)
        list->setTag(ZtStr(p.first), ZtStr(p.second));
    return list;
}

// ---------------------------------------------------------------- setting tags

TEST(ZaTagListTest, SetTagKeepsPlaceRemovesOnlyOnNullAndStoresEmptyValues)
{
    auto list = listOf({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    list->setTag(ZtStr("a"), ZtStr("9"));
    EXPECT_EQ("a=9|b=2|c=3", pairsOf(list.get()));

    list->setTag(ZtStr("b"), ZtStr(""));
    EXPECT_EQ("a=9|b=|c=3", pairsOf(list.get()));
    // An empty value still counts as present: findTag gives a non-null string here and a null one
    // once the tag is gone.
    EXPECT_FALSE(list->findTag(ZtStr("b")).isNull());

    list->setTag(ZtStr("b"), ZtStr());
    EXPECT_EQ("a=9|c=3", pairsOf(list.get()));
    EXPECT_TRUE(list->findTag(ZtStr("b")).isNull());

    list->setTag(ZtStr("zz"), ZtStr());   // a null value for a missing tag adds nothing
    EXPECT_EQ(2, list->count());

    list->setTag(ZtStr("A"), ZtStr("x"));   // names are case-sensitive
    EXPECT_EQ("a=9|c=3|A=x", pairsOf(list.get()));
}

// The pointer goes in by reference, since setting a tag may create the list and removing the last
// tag sets the pointer back to null. A null value on a null pointer must not leave an empty list
// behind.
TEST(ZaTagListTest, OwnerPointerIsCreatedForTheFirstTagAndDroppedWhenEmpty)
{
    ZaTagList* tags = nullptr;
    ZaSetTag(tags, ZtStr("a"), ZtStr());
    EXPECT_EQ(nullptr, tags);
    ZaSetTag(tags, ZtStr("a"), ZtStr("1"));
    ASSERT_NE(nullptr, tags);
    ZaSetTag(tags, ZtStr("a"), ZtStr());
    EXPECT_EQ(nullptr, tags);
}

TEST(ZaTagListTest, RemovingThePairARangeStandsOnLetsTheWalkGoOn)
{
    auto list = listOf({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    std::string seen;
    // The removal happens before r.begin.next() runs, so the step has to carry on from a pair that
    // is no longer in the list. Seeing abc shows that c is neither skipped nor read twice.
    for (ZaTagList::ReadRange r(*list); r.begin != r.end; r.begin.next()) {
        const std::string name = ZaTagList::pair(r.begin).name.chars();
        seen += name;
        if (name == "b")
            list->setTag(ZtStr("b"), ZtStr());
    }
    EXPECT_EQ("abc", seen);
    EXPECT_EQ("a=1|c=3", pairsOf(list.get()));
}

// ---------------------------------------------------------------- copies and merges

TEST(ZaTagListTest, CopiesLeaveTimecodeTagsOutOnlyWithoutTheFlag)
{
    auto list = listOf({{"a", "1"}, {"$$tc_audio", "01:00:00:00"}, {"$$other", "x"}});
    ZaTagList all(*list);
    EXPECT_EQ("a=1|$$tc_audio=01:00:00:00|$$other=x", pairsOf(&all));
    // The prefix that counts is $$tc_, not $$ alone: $$other stays in the copy. Without the second
    // argument, copying keeps timecode tags too.
    ZaTagList without(*list, false);
    EXPECT_EQ("a=1|$$other=x", pairsOf(&without));
    ZaTagList with(*list, true);
    EXPECT_TRUE(with == *list);

    ZaTagList assigned;
    assigned.setTag(ZtStr("old"), ZtStr("x"));
    // Assigning replaces the earlier content, so the tag named old is gone, and it applies the
    // same filter as the copy.
    assigned.assign(*list, false);
    EXPECT_EQ("a=1|$$other=x", pairsOf(&assigned));
    assigned.assign(assigned, true);   // itself: nothing
    EXPECT_EQ("a=1|$$other=x", pairsOf(&assigned));
}

TEST(ZaTagListTest, CopiesKeepNullValues)
{
    ZaTagList list;
    // setTag adds nothing for a null value, so appendPair is used to get one into the list.
    list.appendPair(ZaTagPair(ZtStr("a"), ZtStr()));
    ZaTagList copy(list);
    EXPECT_EQ("a=<null>", pairsOf(&copy));
    EXPECT_TRUE(copy == list);
    // The text form has no mark for null: it is written as an empty pair of quotes, just like an
    // empty value.
    EXPECT_EQ(":a \"\"", std::string(list.toString(true).chars()));
}

TEST(ZaTagListTest, AppendCopiesOfItselfDoublesOnceAndRemoveLastDropsTheTail)
{
    auto list = listOf({{"a", "1"}, {"b", "2"}});
    // Source and target are the same list, so the walk must stop at the two pairs present at the
    // start; following the growing tail would not end. Names are not looked up here, which is why
    // a and b may appear twice.
    list->appendCopies(*list);
    EXPECT_EQ("a=1|b=2|a=1|b=2", pairsOf(list.get()));
    list->removeLast();
    list->removeLast();
    EXPECT_EQ("a=1|b=2", pairsOf(list.get()));
    ZaTagList empty;
    empty.removeLast();
    EXPECT_EQ(0, empty.count());
}

TEST(ZaTagListTest, MergeReplacesAndMergeMissingKeeps)
{
    auto mine = listOf({{"a", "1"}, {"b", "2"}});
    auto theirs = listOf({{"b", "20"}, {"c", "30"}, {"$$tc_x", "00:00:00:01"}});

    ZaTagList merged(*mine);
    // b takes the new value at its old place, while c and the timecode tag, both new to this list,
    // go to the end.
    merged.merge(*theirs);
    EXPECT_EQ("a=1|b=20|c=30|$$tc_x=00:00:00:01", pairsOf(&merged));

    ZaTagList missing(*mine);
    missing.mergeMissing(*theirs, false);
    EXPECT_EQ("a=1|b=2|c=30", pairsOf(&missing));
    // Running it again with the flag on adds the timecode tag alone, because c is present by now
    // and is kept.
    missing.mergeMissing(*theirs, true);
    EXPECT_EQ("a=1|b=2|c=30|$$tc_x=00:00:00:01", pairsOf(&missing));
}

TEST(ZaTagListTest, OwnerLevelAssignAndMerges)
{
    ZaTagList* mine = listOf({{"a", "1"}}).release();
    ZaTagList* none = nullptr;
    ZaTagList* theirs = listOf({{"a", "2"}, {"$$tc_x", "00:00:00:01"}}).release();

    ZaAssignTags(mine, mine, true);   // the same pointer: nothing
    EXPECT_EQ("a=1", pairsOf(mine));

    ZaMergeMissingTags(mine, theirs, false);
    EXPECT_EQ("a=1", pairsOf(mine));
    ZaMergeTags(mine, none);
    EXPECT_EQ("a=1", pairsOf(mine));
    ZaMergeTags(mine, theirs);
    EXPECT_EQ("a=2|$$tc_x=00:00:00:01", pairsOf(mine));

    // Assigning from a null owner leaves the target null as well, so the next call starts with no
    // list.
    ZaAssignTags(mine, none, true);
    EXPECT_EQ(nullptr, mine);

    ZaAssignTags(mine, theirs, false);
    EXPECT_EQ("a=2", pairsOf(mine));
    // theirs goes on being used after this delete, so the target must hold its own copies of the
    // pairs.
    delete mine;
    mine = nullptr;

    // Merging into a null owner creates the list, here with the timecode tag filtered out.
    ZaMergeMissingTags(mine, theirs, false);
    EXPECT_EQ("a=2", pairsOf(mine));
    delete mine;
    mine = nullptr;
    ZaMergeTags(mine, theirs);
    EXPECT_EQ("a=2|$$tc_x=00:00:00:01", pairsOf(mine));
    delete mine;
    delete theirs;
}

TEST(ZaTagListTest, EqualityNeedsTheSameOrder)
{
    auto ab = listOf({{"a", "1"}, {"b", "2"}});
    auto ba = listOf({{"b", "2"}, {"a", "1"}});
    auto ab2 = listOf({{"a", "1"}, {"b", "2"}});
    EXPECT_FALSE(*ab == *ba);
    EXPECT_TRUE(*ab == *ab2);
    EXPECT_TRUE(ZaTagListsEqual(nullptr, nullptr));
    EXPECT_FALSE(ZaTagListsEqual(ab.get(), nullptr));
    EXPECT_FALSE(ZaTagListsEqual(nullptr, ab.get()));
    EXPECT_TRUE(ZaTagListsEqual(ab.get(), ab2.get()));
}

TEST(ZaTagListTest, ValidTagNames)
{
    struct Case { const char* name; bool valid; };
    // Names starting with $$ are refused, while a single $ is allowed. A blank inside a name is
    // refused; in the text form, what follows the blank would be read as the value.
    const Case cases[] = {
        {"take", true}, {"$$tc_audio", false}, {"$$x", false}, {"$x", true}, {"a b", false},
        {"a\tb", false}, {"a\n", false}, {"", false}, {"a\"b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, ZaIsValidTagName(ZtStr(c.name))) << c.name;
    EXPECT_FALSE(ZaIsValidTagName(ZtStr()));
}

// ---------------------------------------------------------------- text form

TEST(ZaTagListTest, TextFormEscapesBackslashesBeforeQuotes)
{
    auto list = listOf({{"take", "3"}, {"note", "say \"hi\""}, {"path", "a\\b"}, {"odd", "x\\\"y"}});
    // The value x\"y must become x\\\"y. Escaping quotes first and backslashes second would give
    // x\\\\"y, where the bare quote ends the value too early.
    EXPECT_EQ(":take \"3\"  :note \"say \\\"hi\\\"\"  :path \"a\\\\b\"  :odd \"x\\\\\\\"y\"",
              std::string(list->toString(true).chars()));
    EXPECT_EQ("take \"3\"  note \"say \\\"hi\\\"\"  path \"a\\\\b\"  odd \"x\\\\\\\"y\"",
              std::string(list->toString(false).chars()));

    EXPECT_EQ("", std::string(ZaTagList().toString(true).chars()));
    EXPECT_EQ("", std::string(ZaTagsToString(nullptr, true).chars()));
}

TEST(ZaTagListTest, TextFormReadsBackEqualInBothForms)
{
    // The value of tail is one backslash. Written unescaped, it would make the closing quote part
    // of the value, and the text would not read back.
    auto list = listOf({{"take", "3"}, {"note", "say \"hi\""}, {"odd", "x\\\"y"}, {"tail", "\\"},
                        {"empty", ""}});
    for (bool colon : {true, false}) {
        ZtStr text = list->toString(colon);
        ZaTagList* read = nullptr;
        ZtStatusChain status;
        if (colon)
            ZaParseTags(text, read, status);
        else
            ZaParseTagPairs(text, read, status);
        EXPECT_FALSE(status.hasMessages()) << colon;
        ASSERT_NE(nullptr, read);
        EXPECT_TRUE(*read == *list) << pairsOf(read);
        delete read;
    }
}

// ---------------------------------------------------------------- parsers

struct ParseCase
{
    const char* text;
    const char* pairs;      // as pairsOf gives them
    const char* rest;       // the text left, "<null>" when all was read
    Messages messages;      // the chain, newest first
};

// Each case starts with a null owner and an empty chain, so the tags and messages compared come
// from this parse alone. The string handed in is shortened as it is read, and what remains in it
// is compared with rest.
void runParseCases(const std::vector<ParseCase>& cases, bool colonForm)
{
    for (const ParseCase& c : cases) {
        ZtStr text(c.text);
        ZaTagList* tags = nullptr;
        ZtStatusChain status;
        if (colonForm)
            ZaParseTags(text, tags, status);
        else
            ZaParseTagPairs(text, tags, status);
        EXPECT_EQ(c.pairs, pairsOf(tags)) << "[" << c.text << "]";
        EXPECT_EQ(c.rest, textOf(text)) << "[" << c.text << "]";
        EXPECT_EQ(c.messages, taggedMessageTexts(status)) << "[" << c.text << "]";
        delete tags;
    }
}

// Added on top of the message that gives the cause, so it stands first in the lists below.
const char* const kPairFailed = "E: Unable to read tag value pair.";

TEST(ZaTagListTest, ParseColonForm)
{
    // In this form a name without a value ends the parse without a message, whether the text runs
    // out or another colon follows: :a :b "2" sets nothing and leaves :b "2". Text that does not
    // start with a colon is left alone just as quietly. An open quote or a missing name is an
    // error. A null rest differs from an empty one: blanks after a last bare word leave an empty
    // string.
    runParseCases({
        {":take \"3\"  :note \"say \\\"hi\\\"\"", "take=3|note=say \"hi\"", "", {}},
        {"  :take \"3\"  :note \"say \\\"hi\\\"\"", "take=3|note=say \"hi\"", "", {}},
        {":take \"3\" :a", "take=3", "<null>", {}},
        {":take \"3\" :a   ", "take=3", "", {}},
        {"   ", "<none>", "", {}},
        {"", "<none>", "", {}},
        {":take 3 :b x", "take=3|b=x", "<null>", {}},
        {":a :b \"2\"", "<none>", ":b \"2\"", {}},
        {"\"x\" \"y\"", "<none>", "\"x\" \"y\"", {}},
        {":\"x\" \"y\"", "<none>", "\"y\"", {kPairFailed, "E: Invalid tag: \"\"x\"\""}},
        {": ", "<none>", "<null>", {kPairFailed, "E: Unable to read tag.", "E: Expecting token."}},
        {":a \"open", "<none>", "open",
         {kPairFailed, "E: Unable to read value for tag \"a\".", "E: No closing '\"' found."}},
        {":a \"1\" trailing words", "a=1", "trailing words", {}},
        {":a \"1\" :a \"2\"", "a=2", "", {}},
    }, true);
}

TEST(ZaTagListTest, ParseNameValueForm)
{
    // A colon has no meaning here: it stays part of the name, and in "a :b" it starts the value. A
    // name without a value is an error, unlike in the colon form. Empty text passes quietly, but
    // text of blanks alone fails for want of a token.
    runParseCases({
        {":take \"3\"  :note \"say \\\"hi\\\"\"", ":take=3|:note=say \"hi\"", "", {}},
        {" take \"3\"  note \"x\"", "take=3|note=x", "", {}},
        {"take \"3\" a", "take=3", "<null>", {kPairFailed, "E: No value exists for tag: \"a\""}},
        {"take \"3\" a  ", "take=3", "", {kPairFailed, "E: No value exists for tag: \"a\""}},
        {"   ", "<none>", "<null>", {kPairFailed, "E: Unable to read tag.", "E: Expecting token."}},
        {"\"x\" \"y\"", "<none>", "\"y\"", {kPairFailed, "E: Invalid tag: \"\"x\"\""}},
        {"", "<none>", "", {}},
        {"a :b", "a=:b", "<null>", {}},
    }, false);
}

TEST(ZaTagListTest, ParseSetsIntoAnExistingListAndKeepsTagsReadBeforeAFault)
{
    // a is replaced in place and keep is untouched. The open quote after b then fails the parse,
    // yet the new value of a stays, so a caller that wants all or nothing has to parse into a
    // separate list.
    ZaTagList* tags = listOf({{"keep", "1"}, {"a", "old"}}).release();
    ZtStr text(":a \"new\" :b \"open");
    ZtStatusChain status;
    ZaParseTags(text, tags, status);
    EXPECT_EQ("keep=1|a=new", pairsOf(tags));
    EXPECT_TRUE(status.lastIsError());
    delete tags;
}

TEST(ZaTagListTest, AnOlderErrorNewestMakesAStopShortAFailureButNotTheEnd)
{
    // A parse that stops before the end fails whenever an error is newest, an older one too.
    ZtStatusChain status;
    status.error("Older.");
    ZtStr text("not a tag");
    ZaTagList* tags = nullptr;
    // On an empty chain this text would be left without a message. The parser judges by the newest
    // entry in the chain, so a caller that wants to hear about this parse alone should pass an
    // empty one.
    ZaParseTags(text, tags, status);
    EXPECT_EQ(Messages({"E: Unable to read tag value pair.", "E: Older."}), taggedMessageTexts(status));
    EXPECT_EQ(nullptr, tags);
    EXPECT_EQ("not a tag", std::string(text.chars()));

    // Read to its end, the text sets its tags and adds nothing.
    status.clear();
    status.error("Older.");
    ZtStr all(":a 1");
    ZaParseTags(all, tags, status);
    EXPECT_EQ(Messages({"E: Older."}), taggedMessageTexts(status));
    EXPECT_EQ("a=1", pairsOf(tags));
    delete tags;
}

TEST(ZaTagListTest, ParsersReportToTheChainGivenOnly)
{
    // The global chain outlives a single test and could still hold messages from another one.
    ZtGlobalStatus().clear();
    ZtStr text(":a \"open");
    ZaTagList* tags = nullptr;
    ZtStatusChain status;
    ZaParseTags(text, tags, status);
    EXPECT_TRUE(status.lastIsError());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

}  // namespace
