// The extension loader in a real context (the answers are cached at the first question,
// which the first test asks with its context current).
#include "ZgExtensions.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include "GLTestContext.h"

TEST(ExtensionList, TokensMatchWholeAndIgnoringCase)
{
    const char* list = "GL_ARB_multitexture GL_EXT_abgr";
    struct Case { const char* name; const char* list; bool found; };
    // A name must equal a whole blank-separated token, so neither a prefix nor a longer name
    // matches, and extra blanks around a token do not count. A null list contains nothing, while
    // an empty name in an empty list counts as found.
    const Case cases[] = {
        {"gl_arb_multitexture", list, true},  {"GL_EXT_abgr", list, true},
        {"GL_ARB_multi", list, false},        {"GL_EXT_abgrx", list, false},
        {"GL_ARB_multitexture", nullptr, false}, {"", "", true},
        {"A", "  A  ", true},                 {"B", "A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZgExtensionListContains(c.name, c.list), c.found) << c.name;
}

class ExtensionsTest : public GLTest
{
};

TEST_F(ExtensionsTest, AnswersComeFromTheCurrentContextAndEntryPointsWork)
{
    EXPECT_TRUE(ZgHasGLExtension("GL_ARB_multitexture"));
    EXPECT_TRUE(ZgHasExtension(1));
    EXPECT_TRUE(ZgHasExtension(0));   // cube maps
    EXPECT_FALSE(ZgHasExtension(3));
    EXPECT_NE(ZgGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(ZgGetProcAddress(nullptr), nullptr);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    EXPECT_EQ(ZgMaxTextureUnits(), units);
    // The steps below work on unit 1, which exists only if there are at least two.
    EXPECT_GE(units, 2);

    ZgActiveTexture(1);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    ZgActiveTexture(5);   // ignored
    ZgActiveTexture(-1);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    ZgActiveTexture(0);

    ZgMultiTexCoord2f(1, 0.25f, 0.75f);
    // The coordinate query answers for the active unit, so unit 1 is selected to read it back and
    // unit 0 restored afterwards.
    glActiveTexture(GL_TEXTURE1);
    GLfloat coord[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coord);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_FLOAT_EQ(coord[0], 0.25f);
    EXPECT_FLOAT_EQ(coord[1], 0.75f);
}

TEST_F(ExtensionsTest, VersionNumbersAreTheVersionStringsOwn)
{
    // release starts at -1, so the check for zero or more shows that it was written.
    int major = 0, minor = 0, release = -1;
    ZgGetGLVersion(major, minor, release);
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(text, nullptr);
    int m = 0, n = 0;
    ASSERT_EQ(std::sscanf(text, "%d.%d", &m, &n), 2) << text;
    EXPECT_EQ(major, m);
    EXPECT_EQ(minor, n);
    EXPECT_GE(release, 0);
}

TEST_F(ExtensionsTest, TheCachedUnitCountCanBeReplaced)
{
    const int real = ZgMaxTextureUnits();
    ZgSetMaxTextureUnits(2);
    EXPECT_EQ(ZgMaxTextureUnits(), 2);
    // Zero drops the replacement, and the next question gives the real count again; without this
    // the 2 would remain for later tests.
    ZgSetMaxTextureUnits(0);
    EXPECT_EQ(ZgMaxTextureUnits(), real);
}
