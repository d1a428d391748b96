#include "ZtSStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ZtOSStreamTest, BlockGrowsBy1024AndTextIsComplete)
{
    struct Case {
        int bytes;
        int sizeAfterText;
    };
    const std::vector<Case> cases = {
        {0, 1024},
        {1023, 1024},
        {1024, 2048},   // the terminator needs one more block
        {1025, 2048},
        {3000, 3072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ZtOSStream out;
        EXPECT_EQ(out.buffer()->size(), 1024);
        std::string written;
        for (int i = 0; i < c.bytes; ++i)
            written += static_cast<char>('a' + i % 26);
        out << written;
        EXPECT_EQ(out.buffer()->written(), c.bytes);
        EXPECT_EQ(std::string(out.text()), written);
        EXPECT_EQ(out.buffer()->size(), c.sizeAfterText);
    }
}

TEST(ZtOSStreamTest, WritingAfterTakingTextContinues)
{
    ZtOSStream out;
    out << "a" << 5 << ' ' << 1.5;
    EXPECT_STREQ(out.text(), "a5 1.5");
    out << "!";
    EXPECT_STREQ(out.text(), "a5 1.5!");
    EXPECT_TRUE(out.good());
}

TEST(ZtOSStreamTest, SetTextReplacesContents)
{
    ZtOSStream out;
    out << "something long enough";
    out.buffer()->setText("abc");
    out << "d";
    EXPECT_STREQ(out.text(), "abcd");

    // A text longer than the block resizes it to exactly the text's length.
    const std::string big(3000, 'z');
    out.buffer()->setText(big.c_str());
    EXPECT_EQ(out.buffer()->size(), 3000);
    out << "y";
    EXPECT_EQ(std::string(out.text()), big + "y");
    EXPECT_EQ(out.buffer()->size(), 4024);

    // A read buffer has no block: nothing happens.
    ZtSStreamBuf reader("text");
    reader.setText("other");
    EXPECT_EQ(reader.block(), nullptr);
    EXPECT_EQ(reader.size(), 0);
}

TEST(ZtOSStreamTest, DumpWritesTheTextSoFar)
{
    ZtOSStream out;
    out << "abc";
    testing::internal::CaptureStderr();
    out.buffer()->dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Buffer is 'abc'\n");
}

TEST(ZtSStreamBufTest, WriteWithoutBlock)
{
    // Writing to a buffer that has no block: with abortOnFailure off the write fails,
    // with it on (always so in the system) the process aborts.
    ZtSStreamBuf quiet("");
    quiet.setAbortOnFailure(false);
    EXPECT_EQ(quiet.sputc('a'), std::char_traits<char>::eof());
    EXPECT_DEATH(
        {
            ZtSStreamBuf buf("");
            buf.sputc('a');
        },
        "Unable to allocate stream buffer, aborting\\.");
}

TEST(ZtISStreamTest, ReadsTheCallersTextInPlace)
{
    char text[] = "12 word 3.5";
    ZtISStream in(text);
    text[0] = '9';   // not copied: the stream sees the change
    int number = 0;
    std::string word;
    double value = 0;
    in >> number >> word >> value;
    EXPECT_EQ(number, 92);
    EXPECT_EQ(word, "word");
    EXPECT_EQ(value, 3.5);
    EXPECT_FALSE(in.fail());
    in >> word;
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.fail());

    ZtISStream empty("");
    EXPECT_EQ(empty.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(empty.eof());

    std::string line;
    ZtISStream lines("first\nsecond");
    std::getline(lines, line);
    EXPECT_EQ(line, "first");
    std::getline(lines, line);
    EXPECT_EQ(line, "second");
    EXPECT_TRUE(lines.eof());
}

