// The drawable material in a real OpenGL context: what its display list sets, the
// current material, unlit flat colours, textures on unit 0, and lit pixels.
#include "ZagMaterial.h"

#include <GL/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZaModelData.h"
#include "ZagLight.h"
#include "ZagMaterialTestSupport.h"
#include "ZgExtensions.h"
#include "ZgGL.h"
#include "ZgTexture.h"
#include "ZgTextureRegistry.h"
#include "ZtStatus.h"
#include "graphics/GLTestContext.h"

namespace {

// Wrapping the array in a struct lets the helpers return it by value and lets the case table fill
// it with braces.
struct RGBA
{
    float v[4];
};

// OpenGL answers this query for GL_FRONT or GL_BACK only, so the two faces must be asked for
// separately. A component left at -1 was not written.
RGBA material(GLenum face, GLenum name)
{
    RGBA out = {{-1, -1, -1, -1}};
    glGetMaterialfv(face, name, out.v);
    return out;
}

float shininess(GLenum face)
{
    float v = -1.0f;
    glGetMaterialfv(face, GL_SHININESS, &v);
    return v;
}

RGBA currentColor()
{
    RGBA out = {{-1, -1, -1, -1}};
    glGetFloatv(GL_CURRENT_COLOR, out.v);
    return out;
}

// The tolerance absorbs float rounding, for instance in blended tints, and the text names the case
// in a failure.
void expectNear(const RGBA& got, const RGBA& want, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got.v[i], want.v[i], 1e-6) << what << " component " << i;
}

// A pixel holds red in its lowest byte and alpha in its highest: 0xFF0080FF is red 255, green 128,
// blue 0, alpha 255.
int red(uint32_t p) { return int(p & 0xFF); }
int green(uint32_t p) { return int(p >> 8 & 0xFF); }
int blue(uint32_t p) { return int(p >> 16 & 0xFF); }
int alpha(uint32_t p) { return int(p >> 24); }

// An attribute kind no compile knows.
class StrangeAttr : public Za_MatFAttr
{
public:
    StrangeAttr() : Za_MatFAttr(9, 0.0f) {}
    int typeId() const override { return 99; }
    // setAttribute appends a clone when the kind is not yet in the list, so the clone has to keep
    // this class.
    Za_MatAttr* clone() const override { return new StrangeAttr(*this); }
};

class MaterialGLTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ZtGlobalStatus().clear();
    }
    // All of this state is global and would leak into the next test. The material is released
    // first, while current still names it, and the base class comes last because the steps before
    // it may need the context.
    void TearDown() override
    {
        ZagMaterial::release();
        ZagMaterial::current = nullptr;
        ZgSetMaxTextureUnits(0);
        ZgUnbindAllTextures();
        ZgClearTextureRegistry();
        ZtGlobalStatus().clear();
        GLTest::TearDown();
    }

    // A quad over the whole frame facing +z, with texture coordinates.
    static void drawQuad()
    {
        // OpenGL gives each vertex the normal and texture coordinate set most recently, so these
        // calls must come before the vertex they belong to. The corners at -1 and 1 fill the frame
        // only with identity matrices.
        ZgBeginPolygon();
        ZgNormal3f(0.0f, 0.0f, 1.0f);
        ZgTexCoord2f(0.0f, 0.0f);
        ZgVertex3f(-1.0f, -1.0f, 0.0f);
        ZgTexCoord2f(1.0f, 0.0f);
        ZgVertex3f(1.0f, -1.0f, 0.0f);
        ZgTexCoord2f(1.0f, 1.0f);
        ZgVertex3f(1.0f, 1.0f, 0.0f);
        ZgTexCoord2f(0.0f, 1.0f);
        ZgVertex3f(-1.0f, 1.0f, 0.0f);
        ZgEndPolygon();
    }

    // A white directional light along +z on GL_LIGHT0, no global ambient.
    static void whiteLight()
    {
        // The light object is local, but what apply issued stays in the context after it is gone.
        ZagLight light;
        light.on = true;
        light.addAttribute(ZaLightDiffuseAttr(1.0f, 1.0f, 1.0f));
        light.addAttribute(ZaLightPosAttr(0.0f, 0.0f, 1.0f, 0.0f));
        light.apply(0);
        // Without this, OpenGL's initial global ambient of 0.2 would add to the lit colours.
        const GLfloat none[4] = {0, 0, 0, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    }
};

}  // namespace

TEST_F(MaterialGLTest, TheDisplayListSetsTheCompiledValuesForBothFaces)
{
    // The build function fills a new material before it is compiled. The lambdas capture nothing,
    // so they convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*build)(ZagMaterial&);
        RGBA emission, ambient, diffuse, specular;
        float shininess;
    };
    // These are OpenGL's own initial material values. A case with a missing attribute expects them
    // even after an earlier case has set something else, so every list must set every value.
    const RGBA black = {{0, 0, 0, 1}};
    const RGBA ambientDefault = {{0.2f, 0.2f, 0.2f, 1}};
    const RGBA diffuseDefault = {{0.8f, 0.8f, 0.8f, 1}};
    const Case cases[] = {
        {"no attributes", [](ZagMaterial&) {}, black, ambientDefault, diffuseDefault, black, 0.0f},
        {"shininess 300", [](ZagMaterial& m) { m.addShininess()->value = 300.0f; }, black, ambientDefault,
         diffuseDefault, black, 128.0f},
        {"shininess -5", [](ZagMaterial& m) { m.addShininess()->value = -5.0f; }, black, ambientDefault,
         diffuseDefault, black, 0.0f},
        {"shininess 50", [](ZagMaterial& m) { m.addShininess()->value = 50.0f; }, black, ambientDefault,
         diffuseDefault, black, 50.0f},
        {"two diffuse colours",
         [](ZagMaterial& m) {
             m.addDiffuse()->set(0.1f, 0.2f, 0.3f);
             // Compiling goes through the list in order, so the later of two attributes of a kind
             // decides.
             m.addDiffuse()->set(0.6f, 0.5f, 0.4f);
         },
         black, ambientDefault, {{0.6f, 0.5f, 0.4f, 1}}, black, 0.0f},
        {"tint",
         [](ZagMaterial& m) {
             m.addDiffuse()->set(1.0f, 0.5f, 0.0f);
             // The tint blends into the diffuse colour only, as colour times (1 - weight) plus
             // tint times weight: 1 and 0 give 0.5, 0.5 and 0 give 0.25, 0 and 1 give 0.5.
             m.setTint(0.0f, 0.0f, 1.0f, 0.5f);
         },
         black, ambientDefault, {{0.5f, 0.25f, 0.5f, 1}}, black, 0.0f},
        {"diffuse above 1 at weight 0, other colours unclamped",
         [](ZagMaterial& m) {
             // With no tint at all the diffuse colour is still limited, so 1.5 becomes 1.
             m.addDiffuse()->set(1.5f, 0.5f, 0.5f);
             m.addSpecular()->set(0.9f, 0.9f, 0.9f);
             m.addEmission()->set(0.25f, 0.5f, 0.75f);
             m.addAmbient()->set(0.1f, 0.0f, 0.3f);
         },
         {{0.25f, 0.5f, 0.75f, 1}}, {{0.1f, 0.0f, 0.3f, 1}}, {{1.0f, 0.5f, 0.5f, 1}}, {{0.9f, 0.9f, 0.9f, 1}}, 0.0f},
        {"alpha 0.25", [](ZagMaterial& m) { m.addAlpha()->value = 0.25f; }, black, ambientDefault,
         {{0.8f, 0.8f, 0.8f, 0.25f}}, black, 0.0f},
        {"alpha 0.5 under override 1",
         [](ZagMaterial& m) {
             m.addAlpha()->value = 0.5f;
             m.setAlphaOverride(1.0f);
         },
         black, ambientDefault, diffuseDefault, black, 0.0f},
        {"last alpha wins, override 0.4 replaces it",
         [](ZagMaterial& m) {
             m.addAlpha()->value = 0.5f;
             // The compiled alpha takes the last alpha attribute, 0.7, unless an override is in
             // force, here 0.4. The transparency rule, by contrast, looks at the first one.
             m.addAlpha()->value = 0.7f;
             m.setAlphaOverride(0.4f);
         },
         black, ambientDefault, {{0.8f, 0.8f, 0.8f, 0.4f}}, black, 0.0f},
        {"unknown kinds ignored",
         [](ZagMaterial& m) {
             // The unknown attribute sits ahead of the shininess, so the value 3 also shows that
             // compiling goes on past it.
             m.setAttribute(StrangeAttr());
             m.addShininess()->value = 3.0f;
         },
         black, ambientDefault, diffuseDefault, black, 3.0f},
    };
    for (const Case& c : cases) {
        ZagMaterial m;
        c.build(m);
        m.compile();
        ASSERT_GT(m.displayList, 0) << c.what;
        // Lighting is switched off first, so finding it on afterwards shows that the list itself
        // enables it.
        glDisable(GL_LIGHTING);
        glCallList(static_cast<GLuint>(m.displayList));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << c.what;
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            const std::string what = std::string(c.what) + (face == GL_FRONT ? " front" : " back");
            expectNear(material(face, GL_EMISSION), c.emission, what + " emission");
            expectNear(material(face, GL_AMBIENT), c.ambient, what + " ambient");
            expectNear(material(face, GL_DIFFUSE), c.diffuse, what + " diffuse");
            expectNear(material(face, GL_SPECULAR), c.specular, what + " specular");
            EXPECT_EQ(shininess(face), c.shininess) << what;
        }
    }
}

TEST_F(MaterialGLTest, AnOverrideOfOneMakesTheAlphaOpaqueUntilItIsCleared)
{
    ZagMaterial m;
    m.addAlpha()->value = 0.5f;
    // An empty list adds nothing, but addAttributes refreshes transparent, which addAlpha does
    // not.
    m.addAttributes(ZtList<Za_MatAttr*>());
    ASSERT_TRUE(m.transparent);
    // The override updates the flag at once, while the display list learns of it only through
    // compile.
    m.setAlphaOverride(1.0f);
    EXPECT_FALSE(m.transparent);
    m.compile();
    glCallList(static_cast<GLuint>(m.displayList));
    EXPECT_EQ(material(GL_FRONT, GL_DIFFUSE).v[3], 1.0f);

    // The list keeps what it recorded until the next compile.
    m.clearAlphaOverride();
    // Between this call and the next compile, the flag already says transparent while the list
    // still sets alpha 1.
    EXPECT_TRUE(m.transparent);
    glCallList(static_cast<GLuint>(m.displayList));
    EXPECT_EQ(material(GL_FRONT, GL_DIFFUSE).v[3], 1.0f);
    m.compile();
    glCallList(static_cast<GLuint>(m.displayList));
    EXPECT_EQ(material(GL_FRONT, GL_DIFFUSE).v[3], 0.5f);
}

TEST_F(MaterialGLTest, EveryCompileTakesANewListAndFreesTheOldOne)
{
    GLuint first = 0, second = 0;
    {
        ZagMaterial m;
        m.compile();
        first = static_cast<GLuint>(m.displayList);
        m.compile();
        second = static_cast<GLuint>(m.displayList);
        ASSERT_GT(second, 0u);
        EXPECT_TRUE(glIsList(second));
        // OpenGL may hand out the freed name again. Then first names the new list, and asking
        // whether it is gone would fail.
        if (first != second) {
            EXPECT_FALSE(glIsList(first));
        }
        m.deleteDisplayList();
        EXPECT_EQ(m.displayList, 0);
        EXPECT_FALSE(glIsList(second));
        m.deleteDisplayList();   // none: nothing

        // The material gets a list again and becomes current, so that the destructor has both to
        // clear up at the end of the scope.
        m.compile();
        second = static_cast<GLuint>(m.displayList);
        m.apply();
        EXPECT_EQ(ZagMaterial::current, &m);
    }
    // The destructor released the current material and deleted its list.
    EXPECT_EQ(ZagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsList(second));
}

TEST_F(MaterialGLTest, AnUnlitMaterialRecordsNothingAndDrawsItsFlatColour)
{
    // A lit material is current and texturing is on, so the unlit apply below has state to undo.
    ZagMaterial lit;
    lit.compile();
    lit.apply();
    glEnable(GL_TEXTURE_2D);
    ASSERT_EQ(ZagMaterial::current, &lit);

    ZagMaterial m;
    m.addDiffuse()->set(0.1f, 0.2f, 0.3f);
    m.lit = false;
    // Flat colours keep red in the low byte: 0x00FF04 is red 4, green 255, blue 0.
    m.flatColor = 0x00FF04;
    m.compile();
    ASSERT_GT(m.displayList, 0);   // a name is taken all the same
    glCallList(static_cast<GLuint>(m.displayList));
    // The recorded list is empty, so the diffuse 0.1, 0.2, 0.3 does not reach OpenGL and 0.8
    // remains.
    expectNear(material(GL_FRONT, GL_DIFFUSE), {{0.8f, 0.8f, 0.8f, 1}}, "untouched diffuse");

    m.setAlphaOverride(0.5f);
    m.apply();
    EXPECT_EQ(ZagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // The override supplies the alpha of the flat colour, rounded to a byte: 0.5 * 255 + 0.5 gives
    // 128.
    expectNear(currentColor(), {{4 / 255.0f, 1.0f, 0.0f, 128 / 255.0f}}, "override 0.5");

    m.clearAlphaOverride();
    m.apply();
    // With no override the flat colour is opaque.
    EXPECT_EQ(currentColor().v[3], 1.0f);
    drawQuad();
    const uint32_t p = pixel(32, 32);
    EXPECT_EQ(p, 0xFF00FF04u);
}

TEST_F(MaterialGLTest, ReleaseActsOnlyWhenAMaterialIsCurrent)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    // Lighting and texturing were enabled by hand here, and release leaves them alone because it
    // goes by current and not by the OpenGL state.
    ZagMaterial::release();   // nothing current: nothing happens
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    ZagMaterial a, b;
    a.compile();
    b.compile();
    a.apply();
    EXPECT_EQ(ZagMaterial::current, &a);
    // One material may replace another directly, with no release in between.
    b.apply();
    EXPECT_EQ(ZagMaterial::current, &b);
    ZagMaterial::release();
    EXPECT_EQ(ZagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(MaterialGLTest, TheFlatColourFunctionsPackColourAndAlpha)
{
    struct Case
    {
        float r, g, b, a;
        uint32_t pixel;
    };
    // Each component becomes int(value * 255 + 0.5): 0.5 gives 128 or 0x80, and 0.2, 0.4, 0.6 give
    // 0x33, 0x66, 0x99. The alpha is compared too, so the frame must store it and blending must be
    // off.
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFF0080FFu},
        {0.0f, 0.0f, 1.0f, 0.5f, 0x80FF0000u},
        {0.2f, 0.4f, 0.6f, 0.0f, 0x00996633u},
        {1.0f, 1.0f, 1.0f, 1.5f, 0x7FFFFFFFu},   // 382.5 + 0.5: the low 8 bits of 383
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Lighting is turned on for each case, so the check below shows that the function turns it
        // off.
        glEnable(GL_LIGHTING);
        ZagSetFlatColor(c.r, c.g, c.b, c.a);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        drawQuad();
        EXPECT_EQ(pixel(5, 60), c.pixel) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
    // This overload takes the colour already packed, red in the low byte, and the alpha as a byte.
    ZagSetFlatColor(0x123456u, static_cast<unsigned char>(0x80));
    drawQuad();
    EXPECT_EQ(pixel(5, 60), 0x80123456u);
}

TEST_F(MaterialGLTest, ALitQuadShowsTheCompiledDiffuseAndItsTint)
{
    whiteLight();
    ZagMaterial m;
    m.addAmbient()->set(0.0f, 0.0f, 0.0f);
    m.addDiffuse()->set(1.0f, 0.5f, 0.0f);
    // After prepare the material can be applied; no separate compile is needed.
    m.prepare();
    m.apply();
    drawQuad();
    uint32_t p = pixel(32, 32);
    EXPECT_EQ(red(p), 255);
    EXPECT_NEAR(green(p), 128, 1);
    EXPECT_EQ(blue(p), 0);
    EXPECT_EQ(alpha(p), 255);

    // setTint changes only the material's data, so the quad would keep its old colour without the
    // compile that follows.
    ASSERT_TRUE(m.setTint(0.0f, 0.0f, 1.0f, 0.5f));
    m.compile();
    m.apply();
    drawQuad();
    p = pixel(32, 32);
    // Half of 1, 0.5, 0 plus half of pure blue is 0.5, 0.25, 0.5, about 128, 64, 128.
    EXPECT_NEAR(red(p), 128, 1);
    EXPECT_NEAR(green(p), 64, 1);
    EXPECT_NEAR(blue(p), 128, 1);
}

TEST_F(MaterialGLTest, TheEnabledTextureIsUploadedToUnitZeroAndModulatesTheLitColour)
{
    zgtest::ScratchDir dir;
    const std::string path = dir.at("wood.png");
    ASSERT_TRUE(zagtest::writeImage(path, 4, 4, 200, 100, 50));
    whiteLight();
    ZaMDMaterial d;
    d.ambient.set(ZaMDRGB(0, 0, 0));
    d.diffuse.set(ZaMDRGB(1, 1, 1));
    // The entry asks for unit 3, and the texture keeps that number until it is uploaded.
    d.textures.append(zagtest::textureEntry(path, 3));
    ZagMaterial m(d, 1);
    ZgTexture* t = m.enabledTexture();
    ASSERT_NE(t, nullptr) << zgtest::newestText();
    EXPECT_EQ(t->unit, 3);
    // prepare uploads the enabled texture and moves it to unit 0.
    m.prepare();
    EXPECT_TRUE(t->isLoaded());
    EXPECT_EQ(t->unit, 0);

    // Once in OpenGL the texture keeps its unit for further materials.
    ZagMaterial other(d, 2);
    // The second material finds the same texture object through the registry. Its entry also says
    // unit 3, which no longer applies.
    EXPECT_EQ(other.enabledTexture(), t);
    EXPECT_EQ(t->unit, 0);

    m.apply();
    EXPECT_EQ(ZgBoundTexture(0), t);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    drawQuad();
    const uint32_t p = pixel(32, 32);
    // The lit colour is full white, so modulating it leaves the texel itself: 200, 100, 50.
    EXPECT_NEAR(red(p), 200, 1);
    EXPECT_NEAR(green(p), 100, 1);
    EXPECT_NEAR(blue(p), 50, 1);

    // Textures switched off: everything unbound, nothing bound again.
    m.texturesOn = false;
    // The switch takes effect at the next apply, with no new compile.
    m.apply();
    EXPECT_EQ(ZgBoundTexture(0), nullptr);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glClear(GL_COLOR_BUFFER_BIT);
    drawQuad();
    // White material under white light, with no texture left to darken it.
    EXPECT_EQ(pixel(32, 32), 0xFFFFFFFFu);
}
