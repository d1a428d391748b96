// A body map's transform multiplied onto the current OpenGL matrix, in a real context.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include "ZaFrame.h"
#include "ZaUnlockedBodyMap.h"
#include "ZagAnim.h"
#include "graphics/GLTestContext.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

class ZagAnimCoordSystemsGLTest : public GLTest
{
};

ZtCoordSystem modelView()
{
    ZtCoordSystem m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

TEST_F(ZagAnimCoordSystemsGLTest, TheBodyMapActsBeforeTheCurrentMatrix)
{
    ZaUnlockedBodyMap entry(2);
    entry.append(6, 1);   // turn about Z by variable 1
    entry.append(1, 2);   // move along X by variable 2
    ZaFrame frame(1, 2);
    frame[0].value = 0.5f;
    frame[1].value = 3.0f;
    ZtCoordSystem current;
    current.setTranslation(ZtPoint(7, 8, 9));
    glMatrixMode(GL_MODELVIEW);

    const struct {
        const ZaFrame* frame;
        const ZaUnlockedBodyMap* entry;
    } cases[] = {{&frame, &entry}, {nullptr, &entry}, {&frame, nullptr}};
    for (const auto& c : cases) {
        glLoadMatrixf(current.data());
        ZagAnim::multiplyBodyMapTransform(c.frame, c.entry);
        ZtCoordSystem expected;   // no frame or no entry: the identity
        if (c.frame && c.entry) {
            ZtCoordSystem turn;
            turn.setRotationZ(0.5f);
            ZtCoordSystem move;
            move.setTranslation(ZtPoint(3, 0, 0));
            expected = product(move, turn);   // each transform in front of the ones before
        }
        const ZtCoordSystem out = modelView();
        const ZtCoordSystem want = product(expected, current);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(out[i][j], want[i][j], 1e-5) << i << "," << j;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
