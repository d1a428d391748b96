// The drawable body's appendTransform in a real context: the product formed on the
// matrix stack equals the one formed here, and the stack is left as it was.
#include "ZagBody.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include "graphics/GLTestContext.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

class ZagBodyGLTest : public GLTest
{
};

TEST_F(ZagBodyGLTest, AppendTransformEqualsTheProductAndKeepsTheStack)
{
    ZtCoordSystem local;
    local.setRotationZ(0.6f);
    local.setTranslation(ZtPoint(1, 2, 3));
    ZtCoordSystem m;
    m.setRotationZ(-1.1f);
    m.preScale(2.0f, 2.0f, 2.0f);
    m.setTranslation(ZtPoint(-4, 5, 0.5f));

    ZagBody body;
    body.setLocalTransform(local);
    glMatrixMode(GL_MODELVIEW);
    ZtCoordSystem current;
    current.setTranslation(ZtPoint(7, 8, 9));
    glLoadMatrixf(current.data());
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);

    body.appendTransform(m);
    const ZtCoordSystem expected = product(local, m);
    ZtCoordSystem out;
    body.localTransform(out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(body.drawTransform[i][j], expected[i][j], 1e-5) << i << "," << j;
            EXPECT_EQ(out[i][j], body.drawTransform[i][j]);
        }

    GLint after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
    EXPECT_EQ(after, depth);
    ZtCoordSystem kept;
    glGetFloatv(GL_MODELVIEW_MATRIX, kept.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(kept.data()[i], current.data()[i]);
}

} // namespace
