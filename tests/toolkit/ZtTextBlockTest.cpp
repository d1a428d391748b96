/*
 * Checks two ways of sending text to a std::ostream. A recording stream buffer with a chosen put
 * area and capacity sits under pairs of streams: one gets the text through ostream::write, the
 * other through ZtPutText, and both must end with the same bytes, state bits, width and flush
 * counts. The block test then feeds ZtTextBlock short, oversized and numeric pieces and compares
 * what reaches the stream with a string built alongside.
 */
#include "ZtTextBlock.h"

#include <gtest/gtest.h>

#include <ios>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// A sink with a put area of a chosen size (0: every character through overflow) that
// takes at most a number of characters and counts its flushes.
class RecordingBuf : public std::streambuf
{
public:
    // The vector has at least one element, but with area 0 setp is not called, so pbase() stays
    // null and characters arrive one by one in overflow.
    RecordingBuf(size_t area, size_t limit) : area_(area ? area : 1), limit_(limit)
    {
        if (area)
            setp(area_.data(), area_.data() + area_.size());
    }
    // Joins the drained bytes and those still in the put area without draining, so that looking
    // does not change the result.
    std::string text() const { return taken_ + std::string(pbase(), pptr()); }
    int syncs() const { return syncs_; }

protected:
    int_type overflow(int_type ch) override
    {
        // The put area has to be emptied first: the sputc below then finds room and does not come
        // back into overflow.
        if (!drain())
            return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        if (taken_.size() >= limit_)
            return traits_type::eof();
        if (pbase())
            sputc(traits_type::to_char_type(ch));
        else
            taken_.push_back(traits_type::to_char_type(ch));
        return ch;
    }
    int sync() override
    {
        // Counted before draining, so a flush that fails counts too.
        ++syncs_;
        return drain() ? 0 : -1;
    }

private:
    bool drain()
    {
        if (!pbase())
            return true;
        size_t n = static_cast<size_t>(pptr() - pbase());
        // All or nothing: with area 4 and limit 6 the first 4 characters drain, the next 4 would
        // make 8 and stay in the put area, so text() ends at 8 characters.
        if (taken_.size() + n > limit_)
            return false;
        taken_.append(pbase(), n);
        setp(area_.data(), area_.data() + area_.size());
        return true;
    }

    std::vector<char> area_;
    std::string taken_;
    size_t limit_;
    int syncs_ = 0;
};

TEST(ZtPutTextTest, LeavesWhatWriteLeaves)
{
    struct Case
    {
        const char* name;
        size_t area;
        size_t limit;
        void (*prepare)(std::ostream&);
        bool tied;
    };
    const std::vector<Case> cases = {
        {"room in the put area", 64, 1000, [](std::ostream&) {}, false},
        {"put area smaller than the text", 4, 1000, [](std::ostream&) {}, false},
        {"no put area", 0, 1000, [](std::ostream&) {}, false},
        {"sink full part way", 4, 6, [](std::ostream&) {}, false},
        {"stream already failed", 64, 1000, [](std::ostream& o) { o.setstate(std::ios::failbit); }, false},
        {"width is left alone", 64, 1000, [](std::ostream& o) { o.width(30); }, false},
        {"unit buffered", 64, 1000, [](std::ostream& o) { o << std::unitbuf; }, false},
        {"tied stream", 64, 1000, [](std::ostream&) {}, true},
    };
    const std::string text = "  KEY: a longer value\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBuf viaWrite(c.area, c.limit), viaPut(c.area, c.limit);
        RecordingBuf tieWrite(64, 1000), tiePut(64, 1000);
        std::ostream a(&viaWrite), b(&viaPut), ta(&tieWrite), tb(&tiePut);
        c.prepare(a);
        c.prepare(b);
        if (c.tied) {
            a.tie(&ta);
            b.tie(&tb);
            // Puts 7 characters in the tied sinks without a flush, so a sync counted there comes
            // from the write to a or b.
            ta << "pending";
            tb << "pending";
        }
        a.write(text.data(), static_cast<std::streamsize>(text.size()));
        ZtPutText(b, text.data(), text.size());
        EXPECT_EQ(viaWrite.text(), viaPut.text());
        EXPECT_EQ(a.rdstate(), b.rdstate());
        EXPECT_EQ(a.width(), b.width());
        EXPECT_EQ(viaWrite.syncs(), viaPut.syncs());
        EXPECT_EQ(tieWrite.syncs(), tiePut.syncs());
    }
}

}  // namespace

// A block hands over its text when full, when flushed and when it goes; a text longer than
// a block goes through in pieces; the stream gets the bytes in order either way.
TEST(ZtTextBlockTest, HandsOverEveryByteInOrder)
{
    // Declared outside the inner scope so that it outlives the block, whose end hands over the
    // remaining text before the last comparison.
    std::ostringstream out;
    std::string expected;
    {
        ZtTextBlock block(out);
        const std::string big(ZtTextBlock::Size * 2 + 17, 'x');
        block.add("start ");
        block.add(big.data(), big.size());
        block.addInteger(-42);
        block.add(' ');
        block.addFixed(-0.5, 3);
        expected = "start " + big + "-42 -0.500";
        EXPECT_EQ(out.str().size() % ZtTextBlock::Size, 0u);   // whole blocks so far
        block.flush();
        EXPECT_EQ(out.str(), expected);
        for (int i = 0; i < 5000; ++i) {
            block.addFixed(i, 6);
            block.add('\n');
            expected += std::to_string(i) + ".000000\n";
        }
    }
    EXPECT_EQ(out.str(), expected);
}

