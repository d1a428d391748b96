// The drawable model's drawing operations in a real context: lights switched on in list
// order, the warning for too many, display lists of axis and model materials, alpha
// overrides and the default draw of the body tree.
#include <GL/gl.h>

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagLight.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZtStatus.h"
#include "graphics/GLTestContext.h"

namespace {

const char* const tooMany = "Too many lights are on.  Ignoring extra lights.";

class ZagModelDrawGLTest : public GLTest
{
protected:
    // Tests may leave ZagMaterial::current pointing at a material that was a local of the test and
    // is already destroyed, so it is reset before release() runs. The status is shared by the
    // whole process and has to be emptied, or a warning from one test would show up in the next
    // one's report. The base class comes last, after the model and material cleanup.
    void TearDown() override
    {
        ZagMaterial::current = nullptr;
        ZagMaterial::release();
        model.clear();
        ZtGlobalStatus().clear();
        GLTest::TearDown();
    }

    // The light goes into the model's list as a raw pointer and nothing in the fixture deletes it.
    // List order is call order, which is what the index checks below depend on.
    void addLight(bool on)
    {
        auto* l = new ZagLight;
        l->on = on;
        model.lights.append(l);
    }

    // A body of that id right under the reference body.
    ZagBody* addTopBody(int id)
    {
        // All three links are set by hand: the parent pointer, the parent's child list and the
        // slot for the id. setUpDefaults() must have run so that bodies[0] exists, and the id must
        // lie within the existing slots, since the assignment does not grow the array.
        auto* body = new ZagBody;
        body->setId(id);
        body->setParent(model.bodies[0]);
        model.bodies[0]->children.append(body);
        model.bodies[id] = body;
        return body;
    }

    // Asks GL itself rather than the model, so a light left on from earlier counts too. The light
    // enums are consecutive, and every GL implementation has at least these eight.
    static int enabledGLLights()
    {
        int n = 0;
        for (int i = 0; i < 8; ++i)
            if (glIsEnabled(GL_LIGHT0 + i))
                ++n;
        return n;
    }

    // The search resumes one character after the start of a match, so overlapping matches count as
    // well: "aa" is found twice in "aaa".
    static int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    static std::string report()
    {
        std::ostringstream out;
        ZtGlobalStatus().report(out);
        return out.str();
    }

    // The diffuse red of the material state a display list leaves.
    static float diffuseRedOf(ZagMaterial& m)
    {
        // The list is executed, not just compiled, so the value read back is what drawing with it
        // would set. Lighting is switched off again to keep it from reaching later drawing.
        glCallList(static_cast<GLuint>(m.displayList));
        GLfloat d[4] = {0, 0, 0, 0};
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
        glDisable(GL_LIGHTING);
        return d[0];
    }

    ZagModel model;
};

// The lights are on, off, on. The third light gets GL_LIGHT1, not GL_LIGHT2, because the GL index
// advances only for lights that are on.
TEST_F(ZagModelDrawGLTest, LightsThatAreOffTakeNoIndex)
{
    addLight(true);
    addLight(false);
    addLight(true);
    model.enableLights();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_EQ(model.enabledLightCount(), 2);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

// Seven lights fit exactly and give no warning; eight and nine leave one and two over, and both
// give a single warning. GL_LIGHT7 stays off in each round.
TEST_F(ZagModelDrawGLTest, AtMostSevenLightsAndOneWarning)
{
    for (int lights : {7, 8, 9}) {
        SCOPED_TRACE(lights);
        model.clear();
        // GL keeps its state when the model is cleared, so the lights of the previous round must
        // be turned off or they would be counted again.
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        for (int i = 0; i < lights; ++i)
            addLight(true);
        model.enableLights();
        EXPECT_EQ(enabledGLLights(), 7);
        EXPECT_FALSE(glIsEnabled(GL_LIGHT7));
        const std::string messages = report();
        // The status is not cleared between rounds, so the expected 1 at nine lights also shows
        // that the warning of the round before does not add a second copy.
        EXPECT_EQ(count(messages, tooMany), lights > 7 ? 1 : 0) << messages;
    }
}

TEST_F(ZagModelDrawGLTest, PrepareCompilesAxisMaterialsEveryTimeModelMaterialsOnce)
{
    model.setUpDefaults();
    ZaMaterial source;
    source.addAttribute(ZaMatDiffuseAttr(0.25f, 0, 0));
    model.addMaterial(source);
    ZagMaterial& axis = *model.axisMaterials[0];
    ZagMaterial& own = *model.materials[0];

    model.prepareMaterials();
    EXPECT_GT(axis.displayList, 0);
    EXPECT_GT(own.displayList, 0);
    EXPECT_FLOAT_EQ(diffuseRedOf(axis), 1.0f);
    EXPECT_FLOAT_EQ(diffuseRedOf(own), 0.25f);

    // Changed colours reach the list only where it is compiled again.
    static_cast<Za_MatRGBAttr*>(axis.findAttribute(Za_MatAttr::Diffuse))->red = 0.5f;
    static_cast<Za_MatRGBAttr*>(own.findAttribute(Za_MatAttr::Diffuse))->red = 0.75f;
    model.prepareMaterials();
    EXPECT_FLOAT_EQ(diffuseRedOf(axis), 0.5f);
    EXPECT_FLOAT_EQ(diffuseRedOf(own), 0.25f);

    // Alpha overrides reach only materials without a list.
    EXPECT_FALSE(model.setAlphaOverride(0.5f));
    // Both materials still have lists at this point, so the refused override must leave no trace.
    EXPECT_FALSE(model.hasAlphaOverride());
    model.deleteDisplayLists();
    EXPECT_EQ(axis.displayList, 0);
    EXPECT_EQ(own.displayList, 0);
    EXPECT_TRUE(model.setAlphaOverride(0.5f));
    // The axis material takes no override even without a list, so the successful result above
    // comes from the model's own material.
    EXPECT_TRUE(axis.noAlphaOverride);
    EXPECT_TRUE(model.hasAlphaOverride());
    EXPECT_TRUE(model.clearAlphaOverrides());
    // The result tells whether there was an override to clear, so a second call returns false.
    EXPECT_FALSE(model.clearAlphaOverrides());
    EXPECT_FALSE(model.hasAlphaOverride());
}

TEST_F(ZagModelDrawGLTest, OverrideMaterialsOfBodiesCountAndAreCleared)
{
    model.setUpDefaults();
    ZagBody* body = addTopBody(1);
    ZagMaterial override;
    override.setAlphaOverride(0.5f);
    // The flag is not assumed to follow the alpha, so it is computed again after the override is
    // set.
    override.transparent = override.computeTransparency();
    body->setOverrideMaterial(&override, false, false);
    EXPECT_TRUE(model.hasAlphaOverride());
    EXPECT_TRUE(model.clearAlphaOverrides());
    EXPECT_TRUE(override.noAlphaOverride);
    // The material is a local while the model lives on in the fixture, so the body must drop its
    // pointer before the test ends.
    model.clearOverrideMaterials();
    EXPECT_EQ(body->overrideMaterial, nullptr);
}

TEST_F(ZagModelDrawGLTest, TheDefaultDrawWalksTheTreeUnderABalancedStack)
{
    model.setUpDefaults();
    ZagBody* body = addTopBody(1);
    ZagMaterial m;
    // Emission shows without any light, so the quad's colour does not depend on the light setup.
    m.addEmission()->red = 1;
    m.prepare();
    zagtest::addPolygon(*body, {zagtest::addVertex(*body, -1, -1, 0), zagtest::addVertex(*body, 1, -1, 0),
                                zagtest::addVertex(*body, 1, 1, 0), zagtest::addVertex(*body, -1, 1, 0)},
                        &m);
    // The polygon was added directly to the body, so the draw lists have to be brought up to date
    // before drawing.
    model.updateDrawLists();
    const GLint before = [] {
        GLint d = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d);
        return d;
    }();
    // Flags stand as they are without a pre-draw callback.
    body->showGeometry = true;
    model.drawDefault();
    GLint after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
    EXPECT_EQ(after, before);
    ZagMaterial::release();
    // The mask picks the low byte of the pixel, where the full red of the emission is expected.
    EXPECT_EQ((pixel(32, 32) & 0xFF), 0xFFu);
    EXPECT_FALSE(body->showGeometry);   // reset by the walk
}

} // namespace
