// The test context itself: what it makes, and that it fails loudly.
#include "graphics/GLTestContext.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Checks the shared OpenGL fixture from inside and outside. One test draws in a live context and
// reads the pixels back; the others start this same executable again for a single disabled test
// and judge its exit code and captured output, because a fixture failure in this process would
// fail the suite itself.
extern char** environ;

namespace {

struct ChildResult
{
    // Stays -1 when the pipe or the spawn fails; WIFEXITED is false for that value, so callers do
    // not mistake it for a normal exit.
    int status = -1;
    std::string output;
};

// Runs one disabled test of this executable in a child process with an extra environment
// entry; the child's standard output and error are collected.
ChildResult runChildTest(const std::string& test, const std::string& extraEnv)
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);

    std::string filter = "--gtest_filter=" + test;
    std::string self = "/proc/self/exe";
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {&self[0], &filter[0], &alsoDisabled[0], nullptr};
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        envStore.push_back(*e);
    if (!extraEnv.empty())
        envStore.push_back(extraEnv);
    // Pointers are taken only once envStore is complete, since a later push_back could move the
    // strings and leave them dangling.
    std::vector<char*> env;
    for (std::string& e : envStore)
        env.push_back(&e[0]);
    env.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the loop, or read would never see end of
    // file.
    close(fds[1]);
    if (rc == 0) {
        char buffer[4096];
        // Drains the pipe before waiting: a child blocked on a full pipe would never exit.
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, size_t(n));
        waitpid(pid, &result.status, 0);
    }
    close(fds[0]);
    return result;
}

class GLTestContextTest : public GLTest
{
protected:
    // Unequal sides make a swapped width and height show up in the viewport check.
    int frameWidth() const override { return 32; }
    int frameHeight() const override { return 16; }
};

} // namespace

TEST_F(GLTestContextTest, MakesACompatibilityContextWithADepthStencilFramebuffer)
{
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    EXPECT_EQ(24, bits);
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    EXPECT_EQ(8, bits);
    glGetIntegerv(GL_RED_BITS, &bits);
    EXPECT_EQ(8, bits);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(32, viewport[2]);
    EXPECT_EQ(16, viewport[3]);

    // Fixed-function drawing lands in the frame buffer.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 32, 0, 16, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glColor4ub(10, 20, 30, 40);
    glBegin(GL_POINTS);
    // One unit is one pixel here, so (5.5, 3.5) is the centre of pixel (5, 3).
    glVertex2f(5.5f, 3.5f);
    glEnd();
    // Alpha 40, blue 30, green 20 and red 10 are 28, 1E, 14 and 0A in hex, highest byte first.
    EXPECT_EQ(0x281E140Au, pixel(5, 3));
    EXPECT_EQ(0u, pixel(6, 3));
    EXPECT_EQ(size_t(32 * 16), gl.pixels().size());
    EXPECT_EQ(0x281E140Au, gl.pixels()[3 * 32 + 5]);
}

// The empty body leaves only SetUp and TearDown to decide the child's result.
TEST_F(GLTestContextTest, DISABLED_OpensOrFails) {}

TEST_F(GLTestContextTest, DISABLED_LeavesAnErrorPending)
{
    glEnable(0x1234);
}

TEST(GLTestContextFailureTest, NoDisplayFailsTheTestWithAReason)
{
    const ChildResult r = runChildTest("GLTestContextTest.DISABLED_OpensOrFails",
                                       "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(1, WEXITSTATUS(r.status)) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("OpenGL test context: no surfaceless EGL display")) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("SKIPPED")) << r.output;
}

TEST(GLTestContextFailureTest, APendingErrorFailsTheTest)
{
    const ChildResult r = runChildTest("GLTestContextTest.DISABLED_LeavesAnErrorPending", "");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(1, WEXITSTATUS(r.status)) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("OpenGL error 0x500 pending at the end of the test")) << r.output;

    // The control run: without the bad glEnable the same child setup must exit with 0.
    const ChildResult fine = runChildTest("GLTestContextTest.DISABLED_OpensOrFails", "");
    EXPECT_EQ(0, WEXITSTATUS(fine.status)) << fine.output;
}
