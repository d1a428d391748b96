/*
 * Tests a reference-counted string whose handles can share one buffer, each with its own offset,
 * and which tells null from empty. Many tests compare chars() pointers and reference counts,
 * because the sharing itself is part of what is checked: copies and tails cost no copy, and a
 * change detaches the handle first. Edits are checked against tables, against std::string as a
 * model, or between a shared and an unshared handle. Other groups cover tokens, searching,
 * comparison, number conversion, wrapping and stream input. Text with zero bytes inside is
 * compared by length and memcmp, since strcmp-like functions stop at the first zero.
 */
#include "ZtStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text of a string, with "<null>" for the null string.
std::string text(const ZtStr& s)
{
    // The explicit length keeps zero bytes inside the text, so a padded "ab" does not compare
    // equal to a plain one.
    return s.isNull() ? std::string("<null>") : std::string(s.chars(), s.length());
}

TEST(ZtStrTest, NullAndEmptyAreDistinct)
{
    ZtStr null;
    ZtStr nullFromPointer(static_cast<const char*>(nullptr));
    // A count cannot turn a null pointer into text; the result is null, not three zero bytes.
    ZtStr nullFromCount(nullptr, 3);
    ZtStr empty("");

    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(nullFromPointer.isNull());
    EXPECT_TRUE(nullFromCount.isNull());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(0, empty.length());

    EXPECT_TRUE(null == nullFromPointer);
    EXPECT_TRUE(null == static_cast<const char*>(nullptr));
    EXPECT_TRUE(static_cast<const char*>(nullptr) == null);
    EXPECT_FALSE(null == empty);
    EXPECT_FALSE(empty == null);
    EXPECT_FALSE(null == "");
    EXPECT_FALSE("" == null);
    EXPECT_FALSE(empty == static_cast<const char*>(nullptr));
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(null != empty);
    EXPECT_TRUE("" != null);

    ZtStr assigned("x");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_TRUE(assigned.isNull());
    // An empty result of formatting is a real empty string, even when the string was null before.
    ZtStr formatted;
    formatted.format("%s", "");
    EXPECT_FALSE(formatted.isNull());
}

TEST(ZtStrTest, CountedConstructorCopiesLikeStrncpy)
{
    ZtStr cut("abcdef", 3);
    EXPECT_EQ("abc", text(cut));

    // Asking for 4 characters of a 2-character source gives length 4, filled with zero bytes. The
    // comparison covers 5 bytes to include the terminator.
    ZtStr padded("ab", 4);
    ASSERT_EQ(4, padded.length());
    EXPECT_EQ(0, std::memcmp(padded.chars(), "ab\0\0", 5));

    // A negative count is taken as 0 and gives an empty string, not a null one.
    ZtStr none("abc", -2);
    EXPECT_FALSE(none.isNull());
    EXPECT_EQ(0, none.length());

    // The bytes after the source's terminator are never read.
    const char source[3] = {'x', '\0', 'y'};
    ZtStr stop(source, 3);
    ASSERT_EQ(3, stop.length());
    EXPECT_EQ(0, std::memcmp(stop.chars(), "x\0\0", 4));

    // Concatenation takes each part up to its first zero byte.
    EXPECT_EQ("abcd", text(padded + "cd"));
    EXPECT_EQ("<ab", text("<" + padded));
    EXPECT_EQ("abab", text(padded + padded));
    (padded + "cd").checkTerminator();
}

TEST(ZtStrTest, TakenBlocksReadLikeTheCountedConstructor)
{
    // Two of the cases carry bytes after a zero. The counted constructor turns "ab", zero, "cd"
    // into "ab" and three zeros, so the taken block must have its "cd" cleared to read the same.
    const struct
    {
        std::string text;
    } cases[] = {{""}, {"abc"}, {std::string("ab\0cd", 5)}, {std::string("\0xyz", 4)}, {std::string(5000, 'q')}};
    for (const auto& c : cases) {
        const size_t n = c.text.size();
        // The block is laid out as header, n characters and one byte for the terminator; a shorter
        // one would be overrun when the terminator is set.
        char* block = static_cast<char*>(std::malloc(ZtStr::BlockHeader + n + 1));
        ASSERT_NE(block, nullptr);
        std::memcpy(block + ZtStr::BlockHeader, c.text.data(), n);
        block[ZtStr::BlockHeader + n] = 'x';   // the terminator's byte is the string's to set
        // The string takes over the malloc block, which the test does not free itself.
        ZtStr taken = ZtStr::takeBlock(block, static_cast<int64_t>(n));
        ZtStr counted(c.text.data(), static_cast<int>(n));
        ASSERT_EQ(taken.length(), counted.length());
        // Comparing n + 1 bytes includes the terminator, where an 'x' was planted.
        EXPECT_EQ(std::memcmp(taken.chars(), counted.chars(), n + 1), 0) << n;
        ZtStr copy = taken;
        copy.append("!");   // shared: the taken string keeps its text
        EXPECT_EQ(taken.length(), static_cast<int>(n));
        // The append gave copy a buffer of its own, so the taken string is again the only user of
        // its block.
        EXPECT_EQ(taken.refCount(), 1);
    }
}

TEST(ZtStrTest, CopiesShareUntilChanged)
{
    ZtStr a("alpha");
    ZtStr b(a);
    EXPECT_EQ(2, a.refCount());
    EXPECT_EQ(a.chars(), b.chars());

    // Changing b moves it to a buffer of its own, which brings both counts from 2 down to 1.
    b.append("!");
    EXPECT_EQ("alpha", text(a));
    EXPECT_EQ("alpha!", text(b));
    EXPECT_EQ(1, a.refCount());
    EXPECT_EQ(1, b.refCount());

    // Every kind of in-place change detaches a shared string first.
    const std::vector<std::function<void(ZtStr&)>> edits = {
        [](ZtStr& s) { s.toUpper(); },
        [](ZtStr& s) { s.setChar(0, 'x'); },
        [](ZtStr& s) { s.remove(2, 1); },
        [](ZtStr& s) { s.replaceFirst("ph", "PH"); },
        [](ZtStr& s) { s.replaceAll("a", "b"); },
        [](ZtStr& s) { s.insert(1, "zz"); },
        [](ZtStr& s) { s.setLength(2); },
        [](ZtStr& s) { s.stripTrailingSpace().appendFill(1, '-'); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        ZtStr original("alpha");
        ZtStr copy(original);
        edits[i](copy);
        EXPECT_EQ("alpha", text(original)) << "edit " << i;
        EXPECT_NE("alpha", text(copy)) << "edit " << i;
    }

    ZtStr self("same");
    self = self;
    EXPECT_EQ("same", text(self));
    EXPECT_EQ(1, self.refCount());
}

// A change made to a shared string gives the same text as the change made to a string of
// its own, texts taken from the string itself and tails included, and leaves the other
// handle alone.
TEST(ZtStrTest, ChangesToSharedStringsMatchChangesToOwnStrings)
{
    // Several edits pass s.chars(), a pointer into the very buffer being changed. Such a text must
    // be read correctly even though detaching or growing may move or release that buffer.
    const std::vector<std::function<void(ZtStr&)>> edits = {
        [](ZtStr& s) { s.append("_src"); },
        [](ZtStr& s) { s.insert(0, "pre"); },
        [](ZtStr& s) { s.insert(3, s.chars() + (s.length() > 1 ? 1 : 0)); },
        [](ZtStr& s) { s.insert(2, s.chars(), s.length() < 4 ? s.length() : 4); },
        [](ZtStr& s) { s.replace(1, 3, "XY"); },
        [](ZtStr& s) { s.replace(0, 2, s.chars() + (s.length() > 4 ? 4 : 0)); },
        [](ZtStr& s) { s.remove(1, 2); },
        [](ZtStr& s) { s.prependFill(3, '*'); },
        [](ZtStr& s) { s.insert(2, ""); },
        [](ZtStr& s) { s.setChar(2, '\0'); s.insert(0, s.chars(), 5); },
    };
    // With "ab" and "" some positions lie beyond the end. The test does not say what then happens,
    // only that own and shared strings end up the same.
    for (const char* start : {"alphabet", "ab", ""}) {
        for (bool tail : {false, true}) {
            for (std::size_t i = 0; i < edits.size(); ++i) {
                ZtStr base(start);
                // Both start with equal text. In the tail case each begins one character into the
                // base text, so that an offset other than 0 is covered too.
                ZtStr own = tail ? ZtStr(base.from(1)) : ZtStr(base.chars());
                ZtStr shared = tail ? base.from(1) : base;
                // A tail still shares base's buffer, so own becomes private only through this
                // call.
                own.detach();
                edits[i](own);
                edits[i](shared);
                ASSERT_EQ(own.length(), shared.length()) << start << " edit " << i;
                // The last edit writes a zero byte into the text, so the bytes are compared by
                // length, terminator included.
                EXPECT_EQ(0, std::memcmp(own.chars(), shared.chars(), static_cast<std::size_t>(own.length()) + 1))
                    << start << " edit " << i;
                EXPECT_EQ(start, text(base)) << start << " edit " << i;
            }
        }
    }
}

TEST(ZtStrTest, TailsShareTheRepresentation)
{
    ZtStr s("hello world");
    // The text has 11 characters, so the last 5 start at 6, and the tail points there in the same
    // buffer.
    ZtStr tail = s.right(5);
    EXPECT_EQ("world", text(tail));
    EXPECT_EQ(s.chars() + 6, tail.chars());
    EXPECT_EQ(2, s.refCount());

    ZtStr rest = s.from(6);
    EXPECT_EQ(tail.chars(), rest.chars());

    // mid cuts with setLength, so it gets its own copy.
    ZtStr piece = s.mid(0, 5);
    EXPECT_EQ("hello", text(piece));
    EXPECT_NE(s.chars(), piece.chars());

    // A tail of the string's own buffer assigned to it only moves the offset.
    ZtStr own("abcdef");
    const char* start = own.chars();
    // The source pointer lies in the string's own buffer and runs to its terminator, so skipping
    // two characters is enough.
    own = start + 2;
    EXPECT_EQ("cdef", text(own));
    EXPECT_EQ(start + 2, own.chars());
    // Text inside the buffer that ends before the buffer's terminator is copied.
    ZtStr holed("ab", 5);
    holed = holed.chars();
    EXPECT_EQ(2, holed.length());
    EXPECT_EQ("ab", text(holed));
    holed.checkTerminator();
}

TEST(ZtStrTest, RemovalAtTheFrontMovesTheOffset)
{
    // Shared: only the offset moves, nothing is copied.
    ZtStr a("0123456789");
    ZtStr b(a);
    b.remove(0, 7);
    EXPECT_EQ("789", text(b));
    EXPECT_EQ(a.chars() + 7, b.chars());
    EXPECT_EQ("0123456789", text(a));

    // Private, little removed so far: the offset moves.
    ZtStr c("0123456789ABCDE");
    const char* start = c.chars();
    // Five of 15 characters go, so the start moves by 5 and nothing is copied.
    c.remove(0, 5);
    EXPECT_EQ(start + 5, c.chars());
    EXPECT_EQ("56789ABCDE", text(c));

    // Private, half of the buffer gone: the text moves down over the removed part and
    // the offset stays.
    c.remove(0, 3);
    EXPECT_EQ(start + 5, c.chars());
    EXPECT_EQ("89ABCDE", text(c));

    // The token readers strip leading space the same way.
    ZtStr d("  x");
    ZtStr e(d);
    e.stripLeadingSpace();
    EXPECT_EQ(d.chars() + 2, e.chars());
}

// An input text, the change made to it in place, and the text it must then hold.
struct EditCase {
    const char* input;
    std::function<void(ZtStr&)> edit;
    const char* expected;
};

TEST(ZtStrTest, InPlaceChanges)
{
    // Some results rest on less obvious rules. replaceAll does not search its own replacements, so
    // "aaa" with "a" to "aa" ends at six letters, and an empty search text changes nothing.
    // setLength pads with blanks, a negative fill count adds nothing, and stripLeadingSpace(true)
    // stops at a line end.
    const std::vector<EditCase> cases = {
        {"MiXed 1", [](ZtStr& s) { s.toUpper(); }, "MIXED 1"},
        {"MiXed 1", [](ZtStr& s) { s.toLower(); }, "mixed 1"},
        {"abcdef", [](ZtStr& s) { s.remove(2, 2); }, "abef"},
        {"abcdef", [](ZtStr& s) { s.remove(0, 6); }, ""},
        {"abcdef", [](ZtStr& s) { s.removeAt(5); }, "abcde"},
        {"abcdef", [](ZtStr& s) { s.removeRange(1, 4); }, "aef"},
        {"a.b.c", [](ZtStr& s) { s.removeFirst(".b"); }, "a.c"},
        {"a.b.c", [](ZtStr& s) { s.removeFirst("x"); }, "a.b.c"},
        {" \t a b ", [](ZtStr& s) { s.stripLeadingSpace(); }, "a b "},
        {"  \r\n a", [](ZtStr& s) { s.stripLeadingSpace(true); }, "\r\n a"},
        {"  \n a", [](ZtStr& s) { s.stripLeadingSpace(false); }, "a"},
        {"   ", [](ZtStr& s) { s.stripLeadingSpace(); }, ""},
        {" a b \t\n", [](ZtStr& s) { s.stripTrailingSpace(); }, " a b"},
        {" a \tb\nc ", [](ZtStr& s) { s.removeAllSpace(); }, "abc"},
        {"abcdef", [](ZtStr& s) { s.replace(1, 2, "XYZW"); }, "aXYZWdef"},
        {"abcdef", [](ZtStr& s) { s.replace(1, 4, "X"); }, "aXf"},
        {"a-b-c", [](ZtStr& s) { s.replaceFirst("-", "+"); }, "a+b-c"},
        {"a-b-c", [](ZtStr& s) { s.replaceFirst("-", "--"); }, "a--b-c"},
        {"a-b-c", [](ZtStr& s) { s.replaceAll("-", "+"); }, "a+b+c"},
        {"a-b-c", [](ZtStr& s) { s.replaceAll("-", ""); }, "abc"},
        {"aaa", [](ZtStr& s) { s.replaceAll("a", "aa"); }, "aaaaaa"},
        {"xaxa", [](ZtStr& s) { s.replaceAll("xa", "x"); }, "xx"},
        {"abc", [](ZtStr& s) { s.replaceAll("", "x"); }, "abc"},
        {"abc", [](ZtStr& s) { s.prependFill(3, '0'); }, "000abc"},
        {"abc", [](ZtStr& s) { s.prependFill(-1, '0'); }, "abc"},
        {"abc", [](ZtStr& s) { s.appendFill(2, '.'); }, "abc.."},
        {"abc", [](ZtStr& s) { s.setLength(5); }, "abc  "},
        {"abc", [](ZtStr& s) { s.setLength(1); }, "a"},
        {"abc", [](ZtStr& s) { s.setChar(1, 'X'); }, "aXc"},
        {"ad", [](ZtStr& s) { s.insert(1, "bc"); }, "abcd"},
        {"ad", [](ZtStr& s) { s.insert(2, "xyz", 2); }, "adxy"},
        {"ad", [](ZtStr& s) { s.insert(0, '_'); }, "_ad"},
        {"", [](ZtStr& s) { s.append("x").append("y"); }, "xy"},
        {"n=", [](ZtStr& s) { s.appendFormat("%d/%s", 4, "b"); }, "n=4/b"},
        {"|", [](ZtStr& s) { s.appendPadded("ab", 4).appendPadded("abcdef", 3); }, "|ab  abc"},
        // A string can insert or append pieces of itself.
        {"abcd", [](ZtStr& s) { s.insert(0, s.chars() + 2, 2); }, "cdabcd"},
        {"abcd", [](ZtStr& s) { s.append(s.chars()); }, "abcdabcd"},
        {"abcd", [](ZtStr& s) { s.replace(0, 1, s.chars() + 1); }, "bcdbcd"},
    };
    for (const EditCase& c : cases) {
        ZtStr s(c.input);
        c.edit(s);
        EXPECT_EQ(c.expected, text(s)) << "input '" << c.input << "'";
        // Aborts when a zero byte comes before the end of the text, which a wrongly moved
        // terminator would cause.
        s.checkTerminator();
    }
}

TEST(ZtStrTest, GrowingAndShrinkingKeepsTheText)
{
    // Many small changes across capacity boundaries, checked against std::string.
    ZtStr s("");
    // Receives the same changes as s, so every step has a reference to compare with.
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        char piece[2] = {static_cast<char>('a' + i % 26), '\0'};
        s.append(piece);
        expected += piece;
        if (i % 7 == 0) {
            // The text grows faster than i / 3, so the position stays inside it. In step 0 only
            // one character is there, and both classes clip the count of 2.
            s.remove(i / 3, 2);
            expected.erase(i / 3, 2);
        }
        if (i % 11 == 0) {
            // Step 0 has just removed its only letter, and inserting at 1 into an empty
            // std::string would throw; from then on position 1 exists.
            int at = expected.empty() ? 0 : 1;
            s.insert(at, "XY");
            expected.insert(at, "XY");
        }
        ASSERT_EQ(expected, text(s)) << "step " << i;
    }
    s.checkTerminator();
}

TEST(ZtStrTest, ResizingKeepsOffsetsAndSharedTexts)
{
    // One change in two forms: edit for the tested string, model for the std::string that predicts
    // its text.
    struct Step {
        std::function<void(ZtStr&)> edit;
        std::function<void(std::string&)> model;
    };
    // From 17 characters the length goes to 317, 517, 5, 45, 15, 30 and finally 82, as each of the
    // 26 dots left grows by 2. These jumps force the buffer to grow and give room for it to
    // shrink.
    const std::vector<Step> steps = {
        {[](ZtStr& t) { t.append(std::string(300, 'g').c_str()); },
         [](std::string& t) { t += std::string(300, 'g'); }},
        {[](ZtStr& t) { t.insert(1, t.chars() + 5, 200); },
         [](std::string& t) { t.insert(1, t.substr(5, 200)); }},
        {[](ZtStr& t) { t.setLength(5); }, [](std::string& t) { t.resize(5); }},
        {[](ZtStr& t) { t.appendFill(40, '.'); }, [](std::string& t) { t += std::string(40, '.'); }},
        {[](ZtStr& t) { t.remove(2, 30); }, [](std::string& t) { t.erase(2, 30); }},
        {[](ZtStr& t) { t.append(t.chars()); }, [](std::string& t) { t += t; }},
        {[](ZtStr& t) { t.stripTrailingSpace().replaceAll(".", "<=>"); },
         [](std::string& t) {
             // The search goes on 3 characters later, just past the text put in.
             for (std::size_t at = t.find('.'); at != std::string::npos; at = t.find('.', at + 3))
                 t.replace(at, 1, "<=>");
         }},
    };
    // A string whose text starts past its buffer's start grows and shrinks across many
    // capacities, alone (keeping its offset) or with copies taken before each change,
    // which keep their texts.
    for (bool shared : {false, true}) {
        ZtStr s("0123456789ABCDEFGHIJ");
        s.remove(0, 3);   // only the offset moves
        std::string expected = "3456789ABCDEFGHIJ";
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Declared inside the loop, so the handles of one step are released before the next.
            // In the unshared round they stay null and do not affect the count.
            ZtStr before;
            ZtStr beforeTail;
            if (shared) {
                before = s;
                beforeTail = s.from(1);
            }
            std::string old = expected;
            steps[i].edit(s);
            steps[i].model(expected);
            // Stops at the first difference, since every later step builds on this text.
            ASSERT_EQ(expected, text(s)) << "shared " << shared << " step " << i;
            s.checkTerminator();
            // Even where three handles shared the buffer before the change, s must now be the only
            // one on its buffer.
            EXPECT_EQ(1, s.refCount());
            if (shared) {
                EXPECT_EQ(old, text(before)) << "step " << i;
                // The tail has an offset of its own into the old buffer and must still read the
                // old text without its first character.
                EXPECT_EQ(old.substr(1), text(beforeTail)) << "step " << i;
                before.checkTerminator();
            }
        }
    }
}

TEST(ZtStrTest, NewStringsFromAString)
{
    ZtStr s("abcdef");
    struct Case {
        ZtStr result;
        const char* expected;
    };
    // Requests past the end differ by function: left and mid pad with blanks, so mid(4, 4) gives
    // "ef" and two blanks, whereas substring(4, 10) stops at "ef". A length of 0 also differs, as
    // mid returns the whole string and substring an empty one.
    const std::vector<Case> cases = {
        {s.left(3), "abc"},
        {ZtStr("abc").left(5), "abc  "},
        {s.right(2), "ef"},
        {s.right(0), ""},
        {s.right(-1), ""},
        {s.from(4), "ef"},
        {s.from(6), ""},
        {s.dropRight(2), "abcd"},
        {s.dropRight(6), ""},
        {s.mid(1, 3), "bcd"},
        {s.mid(4, 4), "ef  "},
        {s.mid(2, 0), "abcdef"},
        {s.substring(1, 3), "bcd"},
        {s.substring(4, 10), "ef"},
        {s.substring(2, 0), ""},
        {s.without(1, 2), "adef"},
        {s + "gh", "abcdefgh"},
        {s + ZtStr("!"), "abcdef!"},
        {"<" + s, "<abcdef"},
        {ZtStr("") + "", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_FALSE(cases[i].result.isNull()) << "case " << i;
        EXPECT_EQ(cases[i].expected, text(cases[i].result)) << "case " << i;
    }
    EXPECT_EQ("abcdef", text(s));

    ZtStr sum = s + "";
    EXPECT_NE(s.chars(), sum.chars());   // always a new representation

    // The copy belongs to the caller and is freed with delete[].
    char* copy = s.newCString();
    EXPECT_STREQ("abcdef", copy);
    delete[] copy;
}

TEST(ZtStrTest, TokensAndLines)
{
    ZtStr s("  alpha beta");
    // firstToken only looks, which is why takeToken can return the same "alpha" again. takeToken
    // also skips the leading blanks and removes the token from the string.
    EXPECT_EQ("alpha", text(s.firstToken(" ")));
    EXPECT_EQ("alpha", text(s.takeToken(" ")));
    EXPECT_EQ("beta", text(s));
    EXPECT_EQ("beta", text(s.takeToken(" ")));
    // Once the last token is taken the string becomes null, which lets a loop tell the end from an
    // empty remainder.
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ("<null>", text(s.takeToken(" ")));

    ZtStr only(" ,, ");
    // A string made only of delimiters holds no token: the result is null, and taking from it
    // makes the string null too.
    EXPECT_TRUE(only.firstToken(", ").isNull());
    EXPECT_TRUE(only.takeToken(", ").isNull());
    EXPECT_TRUE(only.isNull());

    // Exactly one delimiter after the token is cut.
    ZtStr two("a,,b");
    EXPECT_EQ("a", text(two.takeToken(",")));
    EXPECT_EQ(",b", text(two));
    // The rest is a tail of the same buffer.
    ZtStr shared("key value");
    // keep holds on to the buffer, so the new start can be measured: "key" and one blank are 4
    // characters.
    ZtStr keep(shared);
    shared.takeToken(" ");
    EXPECT_EQ(keep.chars() + 4, shared.chars());

    // An empty line comes back as an empty string; only a string that is already null returns
    // null.
    ZtStr lines("one\n\ntwo");
    EXPECT_EQ("one", text(lines.takeLine()));
    EXPECT_EQ("", text(lines.takeLine()));
    EXPECT_EQ("two", text(lines.takeLine()));
    EXPECT_TRUE(lines.isNull());
    EXPECT_TRUE(lines.takeLine().isNull());
    // A final line feed leaves an empty remainder, not a null one, so one more takeLine would find
    // another, empty line.
    ZtStr ended("last\n");
    EXPECT_EQ("last", text(ended.takeLine()));
    EXPECT_EQ("", text(ended));
}

TEST(ZtStrTest, SplitAlwaysAddsTheLastPiece)
{
    struct Case {
        const char* input;
        char at;
        std::vector<std::string> pieces;
    };
    // The number of pieces is one more than the number of separators, so "a,,b," gives four, the
    // last one empty, and an empty text still gives one.
    const std::vector<Case> cases = {
        {"a,,b,", ',', {"a", "", "b", ""}},
        {"", ',', {""}},
        {"abc", ',', {"abc"}},
        {",", ',', {"", ""}},
        {"x y", ' ', {"x", "y"}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZtStr> pieces = ZtStr(c.input).split(c.at);
        ASSERT_EQ(static_cast<int>(c.pieces.size()), pieces.count()) << c.input;
        for (int i = 0; i < pieces.count(); ++i) {
            EXPECT_FALSE(pieces[i].isNull());
            EXPECT_EQ(c.pieces[i], text(pieces[i])) << c.input << " piece " << i;
        }
    }
    // Splitting into lines follows the same rule: two line feeds make three lines, the third
    // empty.
    ZtDArray<ZtStr> lines = ZtStr("l1\nl2\n").lines();
    ASSERT_EQ(3, lines.count());
    EXPECT_EQ("l2", text(lines[1]));
}

TEST(ZtStrTest, Search)
{
    // Slashes stand at 1, 3, 5 and 6, so the third is at 5 and there is no fifth.
    ZtStr s("a/b/c//");
    // An impossible index, so that a write on failure would show.
    int at = -7;
    EXPECT_TRUE(s.find("b/", &at));
    EXPECT_EQ(2, at);
    at = -7;
    EXPECT_FALSE(s.find("x", &at));
    EXPECT_EQ(-7, at);   // written only on success
    EXPECT_TRUE(s.find("a"));
    EXPECT_TRUE(s.find('/', &at));
    EXPECT_EQ(1, at);
    EXPECT_TRUE(s.findNth('/', 3, &at));
    EXPECT_EQ(5, at);
    EXPECT_FALSE(s.findNth('/', 5, &at));
    EXPECT_EQ(5, at);
    EXPECT_TRUE(s.findLast('/', &at));
    EXPECT_EQ(6, at);
    EXPECT_FALSE(s.findLast('x'));
    EXPECT_EQ(6, s.lastIndexOf('/'));
    // lastIndexOf has no flag for failure; it returns the largest int instead, so a caller must
    // compare before using it as an index.
    EXPECT_EQ(2147483647, s.lastIndexOf('x'));
    EXPECT_EQ(4, s.count('/'));
    EXPECT_EQ(2, s.trailingSlashCount());
    EXPECT_EQ(0, ZtStr("abc").trailingSlashCount());
    EXPECT_EQ(6, ZtStr("//////").trailingSlashCount());

    at = -1;
    EXPECT_TRUE(ZtStr("leg12").firstDigit(&at));
    EXPECT_EQ(3, at);
    EXPECT_FALSE(ZtStr("leg").firstDigit(&at));

    // An identifier starts with a letter or underscore and goes on with these and digits. "_a1 b"
    // has 3 such characters, while "1abc" has none because of its leading digit.
    struct Ident {
        const char* input;
        int length;
    };
    for (const Ident& c : std::vector<Ident>{
             {"_a1 b", 3}, {"name.x", 4}, {"1abc", 0}, {"", 0}, {"x", 1}, {"a_b_9+", 5}}) {
        EXPECT_EQ(c.length, ZtStr(c.input).identifierLength()) << c.input;
    }
}

TEST(ZtStrTest, Comparison)
{
    EXPECT_TRUE(ZtStr("abc") < ZtStr("abd"));
    EXPECT_TRUE(ZtStr("abc") <= "abc");
    EXPECT_TRUE("b" > ZtStr("abc"));
    EXPECT_TRUE(ZtStr("b") >= ZtStr("b"));
    EXPECT_FALSE(ZtStr("b") < "a");

    // Handles on one representation are equal only where their texts are.
    ZtStr word("aa");
    EXPECT_TRUE(word == ZtStr(word));
    EXPECT_FALSE(word == word.right(1));
    EXPECT_TRUE(word.right(1) == word.from(1));
    EXPECT_TRUE(word.right(1) == "a");
    EXPECT_TRUE(ZtStr("ab", 4) == ZtStr("ab"));   // strcmp equality, not length

    EXPECT_EQ(0, ZtStr("abc").compare("abc"));
    // gtest compares left with right, so this asks for a negative result.
    EXPECT_GT(0, ZtStr("abc").compare("abd"));
    EXPECT_EQ(0, ZtStr("abcx").compare("abcy", 3));
    // Only as many characters as the argument has are compared, so a longer string can match but a
    // shorter one cannot.
    EXPECT_EQ(0, ZtStr("prefix.rest").comparePrefix("prefix"));
    EXPECT_NE(0, ZtStr("pre").comparePrefix("prefix"));

    struct NoCase {
        const char* a;
        const char* b;
        int n;   // -1: the whole-string form
        int sign;
    };
    // The last case depends on the direction of folding: 'A' is 65 and '[' is 91, so the result is
    // negative, whereas lower-case 'a', 97, would sort after it. A count of 0 finds everything
    // equal.
    const std::vector<NoCase> cases = {
        {"Hello", "hELLO", -1, 0},
        {"Hello", "help", -1, -1},
        {"abc", "ABCD", -1, -1},
        {"abcd", "ABC", -1, 1},
        {"abcd", "ABC", 3, 0},
        {"abc", "xyz", 0, 0},
        {"ab", "AB", 10, 0},
        {"b", "A", 1, 1},
        {"a", "[", 1, -1},   // letters compare as upper case: 'A' sorts before '['
    };
    for (const NoCase& c : cases) {
        int r = c.n < 0 ? ZtStr(c.a).compareNoCase(c.b) : ZtStr(c.a).compareNoCase(c.b, c.n);
        // Only the sign is checked, so the comparison may return any positive or negative number.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " / " << c.b << " / " << c.n;
    }
    EXPECT_EQ(0, ZtStr("abc").compareNoCase("xyz", -2));
    EXPECT_EQ(0, ZtStr("ROOT_body").comparePrefixNoCase("root"));
    EXPECT_NE(0, ZtStr("ro").comparePrefixNoCase("root"));

    // An empty ending fits every string, and an ending longer than the string never does.
    EXPECT_TRUE(ZtStr("file.amc").endsWith(ZtStr(".amc")));
    EXPECT_TRUE(ZtStr("x").endsWith(ZtStr("")));
    EXPECT_FALSE(ZtStr("amc").endsWith(ZtStr(".amc")));
    EXPECT_FALSE(ZtStr("file.amc").endsWith(ZtStr(".asf")));
}

TEST(ZtStrTest, CompareNumericOrdersNumbersByValue)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Runs of digits count as numbers: "take9" sorts before "take10" because 9 is less than 10,
    // though '9' is the greater character. With equal numbers the rest decides, as in "a10b2"
    // against "a10b10".
    const std::vector<Case> cases = {
        {"take9", "take10", -1},
        {"take10", "take9", 1},
        {"a2b", "a2c", -1},
        {"same", "same", 0},
        {"take10", "take10", 0},
        {"a10b2", "a10b10", -1},
        {"a1", "a1x", -1},
        {"a1x", "a1", 1},
        {"abc", "abd", -1},
        {"x1", "y1", -1},
        {"7", "10", -1},
        {"a01", "a1", 0},   // equal values, nothing after either
        {"a99999999999", "a1", 1},   // out of range: plain strcmp of the cut texts
    };
    for (const Case& c : cases) {
        int r = ZtStr(c.a).compareNumeric(ZtStr(c.b));
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
    }
}

TEST(ZtStrTest, Conversions)
{
    struct BoolCase {
        const char* input;
        bool ok;
        bool value;
    };
    for (const BoolCase& c : std::vector<BoolCase>{{"yes", true, true},
                                                   {"On", true, true},
                                                   {"1", true, true},
                                                   {"TrUe", true, true},
                                                   {"FALSE", true, false},
                                                   {"no", true, false},
                                                   {"Off", true, false},
                                                   {"0", true, false},
                                                   {"2", false, false},
                                                   {" yes", false, false},
                                                   {"yes ", false, false},
                                                   {"y", false, false},
                                                   {"", false, false}}) {
        // Starts as the opposite of the expected value, so a missing write shows on success and an
        // unwanted one on failure.
        bool value = !c.value;
        bool untouched = value;
        EXPECT_EQ(c.ok, ZtStr(c.input).toBool(&value)) << c.input;
        EXPECT_EQ(c.ok ? c.value : untouched, value) << c.input;
    }

    struct IntCase {
        const char* input;
        bool ok;
        long value;
    };
    // Leading blanks are accepted but trailing ones are not, and a text without digits fails. The
    // limit is that of int: 2147483647 passes, 99999999999 does not.
    for (const IntCase& c : std::vector<IntCase>{{"12", true, 12},
                                                 {" 12", true, 12},
                                                 {"-7", true, -7},
                                                 {"12 ", false, 0},
                                                 {"12x", false, 0},
                                                 {"", false, 0},
                                                 {" ", false, 0},
                                                 {"x", false, 0},
                                                 {"99999999999", false, 0},
                                                 {"2147483647", true, 2147483647L}}) {
        int value = 0;
        EXPECT_EQ(c.ok, ZtStr(c.input).toInt(&value)) << c.input;
        // After a refused conversion the variable is not checked, so nothing is promised about it
        // here.
        if (c.ok) {
            EXPECT_EQ(c.value, value) << c.input;
        }
    }
    // This number is too large for int, and the test relies on a 64-bit long to hold it.
    long big = 0;
    EXPECT_TRUE(ZtStr("99999999999").toLong(&big));
    EXPECT_EQ(99999999999L, big);
    EXPECT_FALSE(ZtStr("99999999999999999999999").toLong(&big));

    int hex = 0;
    EXPECT_TRUE(ZtStr("ff").toHex(&hex));
    EXPECT_EQ(255, hex);
    EXPECT_TRUE(ZtStr(" 0x1A").toHex(&hex));
    EXPECT_EQ(26, hex);
    // Eight hexadecimal digits fill all 32 bits, so the same bits read as a signed int are -1. A
    // ninth digit no longer fits and is refused.
    EXPECT_TRUE(ZtStr("ffffffff").toHex(&hex));
    EXPECT_EQ(-1, hex);
    EXPECT_FALSE(ZtStr("fg").toHex(&hex));
    EXPECT_FALSE(ZtStr("1ffffffff").toHex(&hex));

    // The value is stored whether or not the conversion is accepted.
    struct DoubleCase {
        const char* input;
        bool allow;
        bool ok;
        double value;
    };
    // The allow flag decides whether "inf" and "nan" are accepted. Trailing text is refused even
    // if it is one blank, yet the number before it is still stored.
    for (const DoubleCase& c : std::vector<DoubleCase>{{"1.5", false, true, 1.5},
                                                       {" -2e3", false, true, -2000.0},
                                                       {"1.5 ", false, false, 1.5},
                                                       {"1.5f", false, false, 1.5},
                                                       {"", false, false, 0.0},
                                                       {"inf", false, false, HUGE_VAL},
                                                       {"inf", true, true, HUGE_VAL},
                                                       {"nan", false, false, NAN},
                                                       {"nan", true, true, NAN},
                                                       {"1e999", false, false, HUGE_VAL}}) {
        double value = 12345;
        EXPECT_EQ(c.ok, ZtStr(c.input).toDouble(&value, c.allow)) << c.input;
        // NaN is not equal even to itself, so it needs a test of its own.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.input;
        else
            EXPECT_EQ(c.value, value) << c.input;
    }

    float f = 0;
    EXPECT_TRUE(ZtStr("0.25").toFloat(&f));
    // 0.25 is a power of two and exact in binary, so plain equality is sound here.
    EXPECT_EQ(0.25f, f);
    EXPECT_FALSE(ZtStr("inf").toFloat(&f));
    EXPECT_TRUE(std::isinf(f));
    // Finite as a double but not as a float.
    EXPECT_FALSE(ZtStr("1e300").toFloat(&f));
    EXPECT_TRUE(ZtStr("1e300").toFloat(&f, true));

    int value = 0, used = 0;
    // A text without leading digits is no failure, only a use of 0 characters, so a caller must
    // look at used to know whether a number was there. False is returned for a number out of
    // range.
    EXPECT_TRUE(ZtStr("42abc").readLeadingInt(&value, &used));
    EXPECT_EQ(42, value);
    EXPECT_EQ(2, used);
    EXPECT_TRUE(ZtStr("abc").readLeadingInt(&value, &used));
    EXPECT_EQ(0, used);
    EXPECT_FALSE(ZtStr("99999999999").readLeadingInt(&value, &used));
}

TEST(ZtStrTest, NumberedNames)
{
    struct Case {
        const char* name;
        const char* base;
        int number;
        const char* next;
    };
    // A name without digits counts as number 1, which is why "leg" is followed by "leg2". Only
    // digits at the end matter: "a1b22" splits into "a1b" and 22.
    for (const Case& c : std::vector<Case>{{"leg", "leg", 1, "leg2"},
                                           {"leg9", "leg", 9, "leg10"},
                                           {"body7", "body", 7, "body8"},
                                           {"a1b22", "a1b", 22, "a1b23"},
                                           {"42", "", 42, "43"},
                                           {"", "", 1, "2"}}) {
        // Starts with other text to show that the split replaces the content and does not add to
        // it.
        ZtStr base("junk");
        int number = 0;
        base.splitTrailingNumber(&number, ZtStr(c.name));
        EXPECT_EQ(c.base, text(base)) << c.name;
        EXPECT_EQ(c.number, number) << c.name;
        EXPECT_EQ(c.next, text(ZtNextNumberedName(ZtStr(c.name)))) << c.name;
    }
    // The argument may be the string itself.
    ZtStr self("arm3");
    int number = 0;
    // Here the string being read is also the one rewritten, so both parts must be worked out
    // before the old text is lost.
    self.splitTrailingNumber(&number, self);
    EXPECT_EQ("arm", text(self));
    EXPECT_EQ(3, number);
}

TEST(ZtStrTest, WordWrapped)
{
    struct Case {
        const char* input;
        int width;
        const char* expected;
    };
    const std::string longWord(80, 'w');
    // A line may fill the width exactly: "one two" has 7 columns and fits in 7. In the tab case
    // the second argument, 8, matters: with the tab as 8 columns "ab" already ends at 10, past 9,
    // so the line breaks at the blank, while a tab of one column would leave everything on one
    // line.
    const std::vector<Case> cases = {
        {"a b", 1, "a\nb"},
        {"one two three", 7, "one two\nthree"},
        {"one two three", 8, "one two\nthree"},
        {"one   two", 4, "one \ntwo"},   // the break is the last blank that fitted
        {"ab\ncd", 70, "ab\ncd"},
        {"", 70, ""},
        {"\tab cd", 9, "\tab\ncd"},
        {"x \n\ny", 70, "x \ny"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, text(ZtStr(c.input).wordWrapped(c.width, 8))) << c.input;

    // A word of 80 letters has no blank to break at, so it stays whole although the width is 70.
    EXPECT_EQ(longWord, text(ZtStr(longWord.c_str()).wordWrapped(70, 8)));
    std::string twoLong = longWord + " " + longWord;
    EXPECT_EQ(longWord + "\n" + longWord, text(ZtStr(twoLong.c_str()).wordWrapped(70, 8)));
}

TEST(ZtStrTest, RemoveCommonIndent)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    // The smallest indent of the lines with text is removed from all, so "  a" and " b" lose one
    // blank each. Blank lines do not count towards it, or the empty line between "  a" and "  b"
    // would make it 0, and a blank first line is dropped.
    for (const Case& c : std::vector<Case>{{"    a\n      b\n", "a\n  b\n"},
                                           {"\n  x", "x"},
                                           {"  a\n\n  b", "a\n\nb"},
                                           {"\t\ta\n\t b", "\ta\n b"},
                                           {"  a\n b", " a\nb"},
                                           {"a\n  b", "a\n  b"},
                                           {"  \n    x", "x"},
                                           {"  a\n  \n  b", "a\n\nb"},
                                           {"", ""}}) {
        ZtStr s(c.input);
        s.removeCommonIndent();
        EXPECT_EQ(c.expected, text(s)) << c.input;
    }
}

TEST(ZtStrTest, FormatCutsAt1023Characters)
{
    std::string wide(2000, 'z');
    ZtStr s;
    s.format("%s", wide.c_str());
    EXPECT_EQ(1023, s.length());
    s.format("%d-%s", 5, "x");
    EXPECT_EQ("5-x", text(s));

    ZtStr a("ab");
    a.appendFormat("%s", wide.c_str());
    // The limit holds for the newly formatted piece, not for the whole, so the string ends up with
    // 1025 characters.
    EXPECT_EQ(2 + 1023, a.length());
}

// Every line readLine gives until the null string, as text.
std::vector<std::string> readLines(std::istream& in)
{
    std::vector<std::string> lines;
    ZtStr line("before");
    // Ends the test after 100 lines if the null string that marks the end never comes.
    for (int guard = 0; guard < 100; ++guard) {
        line.readLine(in);
        if (line.isNull())
            break;
        lines.push_back(text(line));
    }
    return lines;
}

TEST(ZtStrTest, ReadLine)
{
    // At 600 characters the line spans three blocks of at most 255. 'M' is the last character of
    // the first block and 'N' the first of the second, so one lost, doubled or swapped at the seam
    // shows.
    std::string longLine(600, 'L');
    longLine[254] = 'M';
    longLine[255] = 'N';
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    // With exactly 255 characters before the line feed the block is full when the line ends, and
    // the leftover line feed must not become an extra empty line.
    const std::vector<Case> cases = {
        {"abc\r\ndef", {"abc", "def"}},
        {"abc\ndef\n", {"abc", "def"}},
        {"a\n\n\nb", {"a", "", "", "b"}},
        {"\n", {""}},
        {"", {}},
        {longLine + "\nnext", {longLine, "next"}},
        {longLine, {longLine}},
        {std::string(255, 'x') + "\ny", {std::string(255, 'x'), "y"}},
        {"in\rside\r\n", {"in\rside"}},
        // The carriage-return rule applies to each block of 255 characters.
        {std::string(254, 'x') + "\ryz\n", {std::string(254, 'x') + "yz"}},
        // A CR LF pair that the block boundary splits still ends one line.
        {std::string(255, 'x') + "\r\ny\r\n", {std::string(255, 'x'), "y"}},
        {std::string(255, 'x') + "\r\n", {std::string(255, 'x')}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(c.lines, readLines(in)) << c.input.substr(0, 20);
    }

    // The end of input is reported by the null string and the stream's state.
    std::istringstream in("only");
    ZtStr line;
    // A last line without a line feed still counts as read; only the next attempt fails and makes
    // the string null.
    EXPECT_TRUE(static_cast<bool>(line.readLine(in)));
    EXPECT_EQ("only", text(line));
    EXPECT_FALSE(static_cast<bool>(line.readLine(in)));
    EXPECT_TRUE(line.isNull());
}

TEST(ZtStrTest, ReadWord)
{
    // The word of 300 letters is longer than one 255-character block and must still arrive in one
    // piece.
    std::istringstream in("  first\tsecond\n" + std::string(300, 'w') + " last");
    ZtStr word;
    in >> word;
    EXPECT_EQ("first", text(word));
    EXPECT_EQ('\t', in.peek());   // the white space is put back
    word.readWord(in);
    EXPECT_EQ("second", text(word));
    in >> word;
    EXPECT_EQ(std::string(300, 'w'), text(word));
    in >> word;
    EXPECT_EQ("last", text(word));
    EXPECT_TRUE(static_cast<bool>(in));   // a word at the end of input counts as read

    in >> word;
    EXPECT_EQ("", text(word));   // nothing left: empty, and the stream has failed
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(in.eof());

    ZtStr kept("kept");
    kept.readWord(in);   // a failed stream leaves the string as it was
    EXPECT_EQ("kept", text(kept));

    // White space alone holds no word, so the read fails just as it does at the end of input.
    std::istringstream blanks("   ");
    ZtStr none("x");
    blanks >> none;
    EXPECT_TRUE(blanks.fail());
}

TEST(ZtStrTest, ReadAndPrint)
{
    std::istringstream in("abcdef;ghi");
    ZtStr s;
    // As with istream::get, the count includes the terminator, so 4 reads three characters.
    s.read(in, 4, ';');
    EXPECT_EQ("abc", text(s));
    // Reading stops before the delimiter and leaves it in the stream, so the caller has to skip it
    // to go on.
    s.read(in, 100, ';');
    EXPECT_EQ("def", text(s));
    EXPECT_EQ(';', in.peek());

    std::ostringstream out;
    out << ZtStr("one") << ' ';
    ZtStr("two").printOn(out);
    EXPECT_EQ("one two", out.str());
    EXPECT_TRUE(out.good());
    // Printing a null string writes nothing and sets the stream's bad bit, so later output fails
    // until the state is cleared.
    out << ZtStr();
    EXPECT_TRUE(out.bad());
    EXPECT_EQ("one two", out.str());
}

TEST(ZtStrTest, NullStringIsHarmlessForOtherOperations)
{
    ZtStr null;
    // For reading, a null string behaves like an empty one, down to a usable chars() pointer.
    EXPECT_EQ(0, null.length());
    EXPECT_STREQ("", null.chars());
    EXPECT_FALSE(null.find("a"));
    EXPECT_EQ(0, null.count('a'));
    EXPECT_TRUE(null.right(3).length() == 0);
    // These edits find nothing to change and leave the string null, whereas append turns it into
    // an ordinary one.
    null.toUpper().stripTrailingSpace().remove(0, 3);
    EXPECT_TRUE(null.isNull());
    null.append("x");
    EXPECT_EQ("x", text(null));
    int n = 0;
    EXPECT_FALSE(ZtStr().toInt(&n));
    bool b = false;
    EXPECT_FALSE(ZtStr().toBool(&b));
}

TEST(ZtStrDeathTest, CheckTerminatorAbortsOnAnEarlyZero)
{
    ZtStr fine("abc");
    fine.checkTerminator();
    // The first zero byte is at 2 while the length is 5, the mismatch that checkTerminator looks
    // for. EXPECT_DEATH runs the call in a child process, so the abort does not end the test run.
    ZtStr holed("ab", 5);   // zero bytes inside the text
    EXPECT_DEATH(holed.checkTerminator(), "");
}

}  // namespace
