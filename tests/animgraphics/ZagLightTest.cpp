// The drawable light: copies of model lights, what apply issues to an OpenGL light (read
// back with glGetLightfv), its effect on lit pixels, and the aborts of invalid calls.
#include "ZagLight.h"

#include <GL/gl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZagMaterial.h"
#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

// Reads n floats of one light parameter. glGetLightfv writes one, three or four floats depending
// on the name, so the buffer has four slots and is cut to n afterwards. A slot the query leaves
// alone keeps -7, which no expected value here equals.
std::vector<float> light(GLenum l, GLenum name, int n)
{
    std::vector<float> v(4, -7.0f);
    glGetLightfv(l, name, v.data());
    v.resize(size_t(n));
    return v;
}

// Lists the attribute kinds in list order, so one comparison checks presence, order and duplicates
// together.
std::vector<int> kinds(const ZaLight& l)
{
    std::vector<int> out;
    ZtList<Za_LightAttr*>::ReadRange r(l.attributes);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(ZtList<Za_LightAttr*>::cell(r.begin)->kind);
    return out;
}

// A model light holding one attribute of every kind, the local viewer included.
void addEveryKind(ZaLight& l)
{
    l.addAttribute(ZaLightDiffuseAttr(1.0f, 0.5f, 0.25f));
    l.addAttribute(ZaLightAmbientAttr(0.1f, 0.2f, 0.3f));
    l.addAttribute(ZaLightSpecularAttr(0.4f, 0.5f, 0.6f));
    l.addAttribute(ZaLightPosAttr(1.0f, 2.0f, 3.0f, 1.0f));
    // The pointer goes into the list directly, so the list holds this very object and not a clone
    // of it.
    l.attributes.append(new ZaLightLocalViewerAttr(1.0f));   // addAttribute leaves kind 4 out
    l.addAttribute(ZaLightAttenuationAttr(2.0f, 0.5f, 9.0f));
    l.addAttribute(ZaLightSpotDirectionAttr(0.0f, -1.0f, 0.0f));
    l.addAttribute(ZaLightSpotLightAttr(10.0f, 45.0f));
}

class LightGLTest : public GLTest
{
protected:
    // The current material is static and outlives a test, so it is released here, before the base
    // class does its own teardown.
    void TearDown() override
    {
        ZagMaterial::release();
        GLTest::TearDown();
    }
};

// A light attribute of a kind no light knows, or of a known kind in the wrong class.
class OddLightAttr : public Za_LightAttr
{
public:
    // The kind is free to choose: 9 is out of range, while 0 is in range but belongs to another
    // class. pack returns its argument unchanged, so it contributes no floats.
    explicit OddLightAttr(int kind) : Za_LightAttr(kind) {}
    int typeId() const override { return 0; }
    float* pack(float* out) const override { return out; }
};

}  // namespace

TEST(Light, CopiesTakeEveryAttributeAndTheFlags)
{
    ZaLight model;
    model.id = 4;
    model.on = true;
    model.positionFixed = true;
    model.castsShadows = true;
    model.receivesShadows = true;
    addEveryKind(model);

    // Building from a model light takes over the id and the four flags, and starts with intensity
    // 1 and glLight -1, the value for a light that has not been applied.
    ZagLight fromModel(model);
    EXPECT_EQ(fromModel.id, 4);
    EXPECT_TRUE(fromModel.on);
    EXPECT_TRUE(fromModel.positionFixed);
    EXPECT_TRUE(fromModel.castsShadows);
    EXPECT_TRUE(fromModel.receivesShadows);
    EXPECT_EQ(fromModel.glLight, -1);
    EXPECT_EQ(fromModel.intensity, 1.0f);
    EXPECT_EQ(kinds(fromModel), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The pointers differ because each list has its own attribute objects.
    EXPECT_NE(fromModel.attributes[0], model.attributes[0]);
    // The model light's own copy leaves kinds 4 and 5 out, which is why it is not used.
    EXPECT_EQ(kinds(ZaLight(model)), (std::vector<int>{0, 1, 2, 3, 6, 7}));

    fromModel.glLight = GL_LIGHT2;
    fromModel.setIntensity(0.25f);
    // Copying a drawable light, unlike building one from a model light, also carries over the
    // OpenGL light and the intensity.
    ZagLight copy(fromModel);
    EXPECT_EQ(copy.glLight, GL_LIGHT2);
    EXPECT_EQ(copy.intensity, 0.25f);
    EXPECT_EQ(kinds(copy), kinds(fromModel));
    // The quadratic value survives the copy although apply does not issue it.
    const ZaLightAttenuationAttr* t = copy.attenuationAttr();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->quadratic, 9.0f);

    ZagLight fresh;
    EXPECT_EQ(fresh.id, 0);
    EXPECT_FALSE(fresh.on);
    EXPECT_EQ(fresh.attributes.count(), 0);
    EXPECT_EQ(fresh.glLight, -1);
}

TEST_F(LightGLTest, ApplyIssuesEveryAttributeToItsOpenGLLight)
{
    ZaLight model;
    model.on = true;
    addEveryKind(model);
    ZagLight l(model);
    // The intensity must be set before apply, which multiplies it into the colours as it issues
    // them. The stored attributes keep their own values.
    l.setIntensity(0.5f);
    l.apply(2);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    EXPECT_EQ(l.glLight, GL_LIGHT2);

    struct Case
    {
        GLenum name;
        std::vector<float> value;
    };
    // For the diffuse colour 1, 0.5, 0.25 at intensity 0.5 the products are 0.5, 0.25, 0.125.
    // OpenGL transforms position and spot direction by the modelview matrix when they are set, so
    // these two match only while that matrix is the identity.
    const Case cases[] = {
        {GL_DIFFUSE, {0.5f, 0.25f, 0.125f, 1.0f}},   // colours times the intensity, alpha 1
        {GL_AMBIENT, {0.05f, 0.1f, 0.15f, 1.0f}},
        {GL_SPECULAR, {0.2f, 0.25f, 0.3f, 1.0f}},
        {GL_POSITION, {1.0f, 2.0f, 3.0f, 1.0f}},
        {GL_CONSTANT_ATTENUATION, {2.0f}},
        {GL_LINEAR_ATTENUATION, {0.5f}},
        {GL_QUADRATIC_ATTENUATION, {0.0f}},         // the third value is not issued
        {GL_SPOT_DIRECTION, {0.0f, -1.0f, 0.0f}},
        {GL_SPOT_EXPONENT, {10.0f}},
        {GL_SPOT_CUTOFF, {45.0f}},
    };
    for (const Case& c : cases) {
        // The number of expected values decides how many floats are read, so scalars and vectors
        // share one loop.
        const std::vector<float> got = light(GL_LIGHT2, c.name, int(c.value.size()));
        for (size_t i = 0; i < c.value.size(); ++i)
            EXPECT_NEAR(got[i], c.value[i], 1e-6) << "parameter 0x" << std::hex << c.name << " [" << i << "]";
    }
    // 7 is neither of the answers OpenGL gives, so a query that wrote nothing would show.
    GLint localViewer = 7;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, 0);
}

TEST_F(LightGLTest, SeveralAttributesOfAKindAreAllIssuedSoTheLastWins)
{
    ZagLight l;
    l.on = true;
    l.addAttribute(ZaLightDiffuseAttr(1.0f, 0.0f, 0.0f));
    l.addAttribute(ZaLightDiffuseAttr(0.0f, 0.0f, 1.0f));
    // Both diffuse attributes go to the same parameter in list order, so the blue one overwrites
    // the red one.
    l.apply(1);
    EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(LightGLTest, ALightThatIsOffIssuesNothingAndKeepsItsOpenGLLight)
{
    ZagLight l;
    l.addAttribute(ZaLightDiffuseAttr(0.3f, 0.3f, 0.3f));
    l.apply(1);
    EXPECT_EQ(l.glLight, -1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    // Black with alpha 1 is OpenGL's initial diffuse colour for lights other than GL_LIGHT0, which
    // shows that 0.3 was not issued.
    EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

    l.on = true;
    l.apply(3);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_EQ(l.glLight, GL_LIGHT3);
    // Applying an off light to index 5 changes neither glLight, which stays at light 3, nor light
    // 5 itself.
    l.on = false;
    l.apply(5);
    EXPECT_EQ(l.glLight, GL_LIGHT3);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT5));
}

TEST_F(LightGLTest, ALocalViewerAttributeAloneOnlyEnablesTheLight)
{
    ZagLight l;
    l.on = true;
    l.attributes.append(new ZaLightLocalViewerAttr(1.0f));
    l.apply(1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(l.glLight, GL_LIGHT1);
    EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    // This is the initial position of an OpenGL light, directional along +z.
    EXPECT_EQ(light(GL_LIGHT1, GL_POSITION, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
    GLint localViewer = 7;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, 0);
}

TEST_F(LightGLTest, TheIntensityDimsALitQuad)
{
    ZagLight l;
    l.on = true;
    l.addAttribute(ZaLightDiffuseAttr(1.0f, 0.5f, 1.0f));
    // A w of 0 makes the light directional. It points along the quad's normal, so the diffuse
    // factor is exactly 1.
    l.addAttribute(ZaLightPosAttr(0.0f, 0.0f, 1.0f, 0.0f));
    l.setIntensity(0.5f);
    l.apply(0);
    // OpenGL starts with a global ambient of 0.2, which would brighten the pixel.
    const GLfloat none[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);

    ZagMaterial m;
    m.addAmbient();
    m.addDiffuse()->set(1.0f, 1.0f, 0.0f);
    m.compile();
    m.apply();
    ZgBeginPolygon();
    ZgNormal3f(0.0f, 0.0f, 1.0f);
    ZgVertex3f(-1.0f, -1.0f, 0.0f);
    ZgVertex3f(1.0f, -1.0f, 0.0f);
    ZgVertex3f(1.0f, 1.0f, 0.0f);
    ZgVertex3f(-1.0f, 1.0f, 0.0f);
    ZgEndPolygon();
    const uint32_t p = pixel(20, 40);
    // Light 1, 0.5, 1 at intensity 0.5 gives 0.5, 0.25, 0.5. Times the material's 1, 1, 0 that is
    // 0.5, 0.25, 0, so 127.5 and 63.75 of 255, within one step of 128 and 64.
    EXPECT_NEAR(int(p & 0xFF), 128, 1);
    EXPECT_NEAR(int(p >> 8 & 0xFF), 64, 1);
    EXPECT_EQ(int(p >> 16 & 0xFF), 0);
}

TEST(LightDeathTest, AnIndexOrKindOutsideZeroToSevenAborts)
{
    ZagLight l;
    l.on = true;
    // EXPECT_DEATH runs the call in a child process, so the abort leaves this process and l
    // untouched.
    EXPECT_DEATH(l.apply(8), "light index 8 is outside 0 to 7");
    EXPECT_DEATH(l.apply(-1), "light index -1 is outside 0 to 7");

    ZagLight odd;
    odd.on = true;
    odd.attributes.append(new OddLightAttr(9));
    EXPECT_DEATH(odd.apply(0), "unknown light attribute kind 9");

    ZagLight wrongClass;
    wrongClass.on = true;
    // Kind 0 passes the range check, so this reaches the separate check that the object's class
    // fits its kind.
    wrongClass.attributes.append(new OddLightAttr(0));
    EXPECT_DEATH(wrongClass.apply(0), "kind 0 has the wrong class");

    // A light that is off returns before any check.
    l.on = false;
    l.apply(8);
    EXPECT_EQ(l.glLight, -1);
}
