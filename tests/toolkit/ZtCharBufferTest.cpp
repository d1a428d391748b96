/*
 * Checks a byte buffer that grows by appending and reads or writes whole files. Its file
 * operations return nothing to the caller, and failures are reported on the global status chain,
 * so the tests look there after each call. The fixture empties that chain before and after each
 * test, because messages left by one test would be taken for errors of the next.
 */
#include "ZtCharBuffer.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtStatus.h"

namespace {

class CharBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { ZtGlobalStatus().clear(); }
    ScratchDir scratch_{"charbuffertest"};
    // Must stay below scratch_: members are initialised in order of declaration, and this one
    // reads its path.
    std::string dir_ = scratch_.path();
};

TEST_F(CharBufferTest, GrowsAsAnAppendBuffer)
{
    ZtCharBuffer buffer;
    char* position = buffer.start();
    for (const char* piece : {"alpha ", "beta ", "gamma"}) {
        unsigned n = static_cast<unsigned>(strlen(piece));
        // The storage may move, so position is passed in and used again afterwards as the place
        // for the new bytes. The n bytes must then be filled by the caller.
        buffer.grow(position, n);
        memcpy(position, piece, n);
        position += n;
    }
    EXPECT_EQ(std::string(buffer.start(), buffer.size()), "alpha beta gamma");
    // Growing from an earlier position drops what followed it.
    position = buffer.start() + 5;
    // Five bytes are kept and one is added, so the size falls from 16 to 6.
    buffer.grow(position, 1);
    *position = '!';
    EXPECT_EQ(std::string(buffer.start(), buffer.size()), "alpha!");
}

TEST_F(CharBufferTest, WholeFilesRoundTrip)
{
    // The explicit length of 14 carries the zero byte along, and the line endings show that no
    // text translation takes place.
    std::string bytes("line\n\0binary\r\n", 14);
    ZtCharBuffer out;
    char* position = out.start();
    out.grow(position, static_cast<unsigned>(bytes.size()));
    memcpy(position, bytes.data(), bytes.size());
    std::string file = dir_ + "/data.bin";
    out.writeFile(file.c_str());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());

    ZtCharBuffer in;
    in.readFile(file.c_str());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(std::string(in.start(), in.size()), bytes);

    // An empty file gives an empty buffer.
    ZtCharBuffer empty;
    empty.writeFile((dir_ + "/empty").c_str());
    // The buffer still holds the 14 bytes read before, so a size of 0 also shows that reading
    // replaces the contents.
    in.readFile((dir_ + "/empty").c_str());
    EXPECT_EQ(in.size(), 0u);
}

TEST_F(CharBufferTest, ChecksReportOnTheGlobalChain)
{
    ZtCharBuffer buffer;
    buffer.readFile((dir_ + "/missing").c_str());
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(buffer.size(), 0u);
    // Without this, the error of the failed read would satisfy the check of the write below.
    ZtGlobalStatus().clear();

    buffer.writeFile((dir_ + "/no/such/dir/file").c_str());
    EXPECT_TRUE(ZtLastStatusIsError());
}

// Only a regular file is read: a named pipe nobody writes and a device are refused at once.
TEST_F(CharBufferTest, NamedPipesAndDevicesAreRefused)
{
    // Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so an
    // attempt to read either could hang.
    const std::string pipe = dir_ + "/pipe";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const auto refusesAll = [&]() {
        bool refused = true;
        for (const std::string& name : {pipe, std::string("/dev/zero")}) {
            ZtCharBuffer buffer;
            buffer.readFile(name.c_str());
            const std::vector<std::string> expected = {"Unable to open file.",
                                                       "Unable to read \"" + name + "\": not a regular file."};
            // takeMessageTexts() has to empty the chain, because the second name expects exactly
            // its own two messages.
            refused = refused && buffer.size() == 0 && takeMessageTexts() == expected;
        }
        return refused;
    };
    // Run in a child process, so a hang ends with the alarm killing the child and not the whole
    // test program. The exit code carries the answer back.
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: the read must not block
            exit(refusesAll() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
