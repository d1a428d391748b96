// The drawable material without an OpenGL context: attributes, alpha override and tint,
// the transparency rule and which operations refresh it, textures and the registry, the
// conversions back to the model forms. No test here makes a context.
#include "ZagMaterial.h"

#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZaModelData.h"
#include "ZagMaterialTestSupport.h"
#include "ZgTexture.h"
#include "ZgTextureRegistry.h"
#include "ZtStatus.h"

using zgtest::Message;
using zgtest::messages;

namespace {

// A small value type for expected colours. Empty braces give zeros, which serve where the colour
// is expected to be absent.
struct RGB
{
    float r, g, b;
};

// Model data with a name and all six optional values present. The alpha of 0.5 makes a material
// built from it transparent, and the ambient components lie below, at and above one half, which
// the contrast copy test needs.
ZaMDMaterial fullData()
{
    ZaMDMaterial d;
    d.name = "skin";
    d.emission.set(ZaMDRGB(0.1f, 0.2f, 0.3f));
    d.ambient.set(ZaMDRGB(0.2f, 0.5f, 0.7f));
    d.diffuse.set(ZaMDRGB(0.9f, 0.8f, 0.7f));
    d.specular.set(ZaMDRGB(0.4f, 0.4f, 0.5f));
    d.shininess.set(12.0f);
    d.alpha.set(0.5f);
    return d;
}

void expectRGB(const ZaMDOptional<ZaMDRGB>& c, bool present, RGB v, const char* what)
{
    // A failed ASSERT leaves only this helper, not the calling test. An absent colour has no value
    // worth comparing, hence the early return.
    ASSERT_EQ(c.present, present) << what;
    if (!present)
        return;
    EXPECT_EQ(c.value.red, v.r) << what;
    EXPECT_EQ(c.value.green, v.g) << what;
    EXPECT_EQ(c.value.blue, v.b) << what;
}

std::vector<int> kinds(const ZtList<Za_MatAttr*>& list)
{
    std::vector<int> out;
    ZtList<Za_MatAttr*>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(ZtList<Za_MatAttr*>::cell(r.begin)->kind);
    return out;
}

// The flags run parallel to the textures: entry i belongs to the texture at index i.
std::vector<bool> flags(const ZagMaterial& m)
{
    std::vector<bool> out;
    for (int i = 0; i < m.textureEnabled.count(); ++i)
        out.push_back(m.textureEnabled[i]);
    return out;
}

// Returns the pointers themselves, so comparing two results checks that the very same texture
// objects are held, not equal ones.
std::vector<ZgTexture*> held(const ZagMaterial& m)
{
    std::vector<ZgTexture*> out;
    for (int i = 0; i < m.textures.count(); ++i)
        out.push_back(m.textures[i]);
    return out;
}

// The status chain is global. Clearing it on both sides keeps messages from one test out of the
// next.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

}  // namespace

TEST_F(MaterialTest, ANewMaterialHoldsTheDefaults)
{
    ZagMaterial m;
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(m.componentType, 0);
    EXPECT_EQ(m.id(), 0);
    EXPECT_TRUE(m.name.isNull());
    // 0 means that the material has no display list.
    EXPECT_EQ(m.displayList, 0);
    EXPECT_EQ(m.attributes.count(), 0);
    EXPECT_EQ(m.flatColor, 0u);
    EXPECT_TRUE(m.lit);
    EXPECT_TRUE(m.noAlphaOverride);
    EXPECT_EQ(m.tintWeight, 0.0f);
    EXPECT_TRUE(m.texturesOn);
    EXPECT_FALSE(m.textureTransparent);
    EXPECT_FALSE(m.transparent);
    EXPECT_EQ(m.enabledTexture(), nullptr);
}

TEST_F(MaterialTest, AlphaOverrideAndTintAnswerWhetherTheyChangedAnything)
{
    ZagMaterial m;
    // A first override counts as a change, the same value again does not.
    EXPECT_TRUE(m.setAlphaOverride(0.3f));
    EXPECT_FALSE(m.setAlphaOverride(0.3f));
    EXPECT_FALSE(m.noAlphaOverride);
    EXPECT_TRUE(m.setAlphaOverride(0.4f));
    EXPECT_EQ(m.alphaOverride, 0.4f);
    EXPECT_TRUE(m.clearAlphaOverride());
    EXPECT_FALSE(m.clearAlphaOverride());
    EXPECT_TRUE(m.noAlphaOverride);

    // Weight 0 on weight 0 changes nothing whatever the colour.
    EXPECT_FALSE(m.setTint(1.0f, 0.0f, 0.0f, 0.0f));
    // The refused call has not stored its colour either: red is still 0 and not 1.
    EXPECT_EQ(m.tint.red, 0.0f);
    EXPECT_TRUE(m.setTint(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_FALSE(m.setTint(1.0f, 0.0f, 0.0f, 0.5f));
    // The same weight with another colour is a change.
    EXPECT_TRUE(m.setTint(1.0f, 0.0f, 1.0f, 0.5f));
    EXPECT_TRUE(m.setTint(1.0f, 0.0f, 1.0f, 0.0f));   // back to weight 0 is a change
    EXPECT_EQ(m.tintWeight, 0.0f);
    // Going back to weight 0 still stores the colour passed along.
    EXPECT_EQ(m.tint.blue, 1.0f);
}

TEST_F(MaterialTest, TheTransparencyRule)
{
    // NAN marks a case without an override. It equals nothing, not even itself, so the loop has to
    // test for it with isnan.
    const float none = NAN;
    struct Case
    {
        float override;       // NAN: none in force
        bool texturesOn;
        bool textureTransparent;
        std::vector<float> alphas;   // alpha attributes in list order
        bool transparent;
    };
    // The rule asks in order. An override alone decides, transparent below 1. Without one, a
    // transparent texture counts while textures are on, and then the first alpha attribute
    // decides, again below 1. So alphas 1 and 0.5 give opaque, and 0.5 and 1 give transparent.
    const Case cases[] = {
        {none, true, false, {}, false},
        {none, true, true, {}, true},
        {none, false, true, {}, false},     // textures switched off do not count
        {none, true, false, {0.5f}, true},
        {none, true, false, {1.0f}, false},
        {none, true, false, {1.0f, 0.5f}, false},   // the first alpha attribute decides
        {none, true, false, {0.5f, 1.0f}, true},
        {1.0f, true, true, {0.5f}, false},  // an override of 1 or more wins over everything
        {1.5f, true, true, {}, false},
        {0.5f, true, false, {}, true},
        {0.99f, true, false, {1.0f}, true},
        {0.0f, false, false, {}, true},
    };
    for (const Case& c : cases) {
        ZagMaterial m;
        if (!std::isnan(c.override))
            m.setAlphaOverride(c.override);
        // Writing the fields refreshes nothing, so the result is taken from computeTransparency
        // and not from the stored flag.
        m.texturesOn = c.texturesOn;
        m.textureTransparent = c.textureTransparent;
        for (float a : c.alphas)
            m.addAlpha()->value = a;
        EXPECT_EQ(m.computeTransparency(), c.transparent)
            << "override " << c.override << " texturesOn " << c.texturesOn << " textureTransparent "
            << c.textureTransparent << " alphas " << c.alphas.size();
    }
}

TEST_F(MaterialTest, OnlyTheListedOperationsRefreshTransparent)
{
    ZagMaterial m;
    m.addAlpha()->value = 0.5f;
    EXPECT_FALSE(m.transparent);   // the six single additions do not refresh
    // computeTransparency only answers; the stored flag stays false until an operation that
    // refreshes it.
    EXPECT_TRUE(m.computeTransparency());
    // Even an empty list triggers the refresh.
    m.addAttributes(ZtList<Za_MatAttr*>());
    EXPECT_TRUE(m.transparent);

    // This overwrites the existing alpha of 0.5 with 1, so from here the stored flag and the
    // computed answer differ.
    m.setAttribute(ZaMatAlphaAttr(1.0f));
    EXPECT_TRUE(m.transparent);    // setAttribute does not refresh either
    EXPECT_FALSE(m.computeTransparency());
    // Clearing the attributes refreshes the flag as well.
    m.clearAttributes();
    EXPECT_FALSE(m.transparent);
    EXPECT_EQ(m.attributes.count(), 0);

    EXPECT_TRUE(m.setAlphaOverride(0.5f));
    EXPECT_TRUE(m.transparent);
    EXPECT_TRUE(m.clearAlphaOverride());
    EXPECT_FALSE(m.transparent);

    m.textureTransparent = true;   // stale flag: removeTextures clears and refreshes
    m.transparent = true;
    // The answer is false because there was no texture to remove, yet the flags are reset all the
    // same.
    EXPECT_FALSE(m.removeTextures());
    EXPECT_FALSE(m.textureTransparent);
}

TEST_F(MaterialTest, SetAttributeCopiesIntoTheFirstOfItsKindOrAppendsAClone)
{
    ZagMaterial m;
    ZaMatDiffuseAttr* first = m.addDiffuse();
    first->set(0.1f, 0.1f, 0.1f);
    ZaMatDiffuseAttr* second = m.addDiffuse();
    second->set(0.2f, 0.2f, 0.2f);
    // With two attributes of a kind the search returns the one added first, and null when there is
    // none.
    EXPECT_EQ(m.findAttribute(Za_MatAttr::Diffuse), first);
    EXPECT_EQ(m.findAttribute(Za_MatAttr::Shininess), nullptr);

    // Only the first diffuse attribute takes the new colour. The second keeps 0.2, and the list
    // does not grow.
    m.setAttribute(ZaMatDiffuseAttr(0.7f, 0.6f, 0.5f));
    EXPECT_EQ(first->red, 0.7f);
    EXPECT_EQ(first->blue, 0.5f);
    EXPECT_EQ(second->red, 0.2f);
    EXPECT_EQ(m.attributes.count(), 2);

    const ZaMatShininessAttr shininess(40.0f);
    m.setAttribute(shininess);
    ASSERT_EQ(m.attributes.count(), 3);
    Za_MatFAttr* added = dynamic_cast<Za_MatFAttr*>(m.findAttribute(Za_MatAttr::Shininess));
    ASSERT_NE(added, nullptr);
    // The list gets its own object, so it does not depend on the local one passed in.
    EXPECT_NE(added, &shininess);
    EXPECT_EQ(added->value, 40.0f);
    // The clone keeps the concrete class and not just the float base class.
    EXPECT_NE(dynamic_cast<ZaMatShininessAttr*>(added), nullptr);
}

TEST_F(MaterialTest, TexturesEnableOneAtATimeAndHandTheFlagOnWhenRemoved)
{
    // The textures are declared before the materials, so they are destroyed after them and no
    // material is left with a dangling pointer.
    ZgTexture2d a, b, c;
    a.transparent = false;
    b.transparent = true;
    ZagMaterial m;
    // A null texture is ignored and leaves no empty entry behind.
    m.addTexture(nullptr, true);
    EXPECT_EQ(m.textures.count(), 0);
    m.addTexture(&a, true);
    // Adding b as enabled switches a off, since at most one texture is enabled. textureTransparent
    // then follows b, and transparent is refreshed too.
    m.addTexture(&b, true);
    EXPECT_EQ(flags(m), (std::vector<bool>{false, true}));
    EXPECT_TRUE(m.textureTransparent);
    EXPECT_TRUE(m.transparent);
    // A texture added as disabled leaves the enabled one as it was.
    m.addTexture(&c, false);
    EXPECT_EQ(m.enabledTexture(), &b);
    // The frame number goes to the enabled texture only.
    m.setTextureFrame(4);
    EXPECT_EQ(b.currentFrame, 4);

    // The enabled texture at index 1 hands its flag down to index 0.
    m.removeTexture(&b);
    EXPECT_EQ(held(m), (std::vector<ZgTexture*>{&a, &c}));
    // The flags before were false, true, false. Without b they are true, false, so a is enabled,
    // and textureTransparent follows a, which is opaque.
    EXPECT_EQ(flags(m), (std::vector<bool>{true, false}));
    EXPECT_FALSE(m.textureTransparent);
    EXPECT_TRUE(m.transparent);   // removeTexture does not refresh transparent

    m.removeTexture(&b);   // not held: nothing
    EXPECT_EQ(m.textures.count(), 2);

    // The enabled texture at index 0 of two: the other one, now at 0, is enabled.
    m.removeTexture(&a);
    EXPECT_EQ(held(m), (std::vector<ZgTexture*>{&c}));
    // The list was a, c with a enabled. c moves from index 1 to 0 and takes over the flag.
    EXPECT_EQ(flags(m), (std::vector<bool>{true}));

    // A disabled one goes without touching the flags.
    ZagMaterial n;
    n.addTexture(&a, false);
    n.addTexture(&b, true);
    // b moves down to index 0, and its flag has to move with it.
    n.removeTexture(&a);
    EXPECT_EQ(held(n), (std::vector<ZgTexture*>{&b}));
    EXPECT_EQ(flags(n), (std::vector<bool>{true}));
    EXPECT_TRUE(n.textureTransparent);
}

TEST_F(MaterialTest, RemovingTheOnlyEnabledTextureLeavesNoTransparentTexture)
{
    ZgTexture2d glass;
    glass.transparent = true;
    ZagMaterial m;
    m.addTexture(&glass, true);
    ASSERT_TRUE(m.textureTransparent);
    // No texture remains to take over the flag, so textureTransparent has to fall back to false.
    m.removeTexture(&glass);
    EXPECT_EQ(m.textures.count(), 0);
    EXPECT_FALSE(m.textureTransparent);
    // The rule is computed afresh, because removing a texture does not refresh the stored flag.
    EXPECT_FALSE(m.computeTransparency());
    m.setTextureFrame(3);   // no enabled texture: nothing
}

TEST_F(MaterialTest, BuildingFromModelDataAddsThePresentValuesInFixedOrder)
{
    ZaMDMaterial d = fullData();
    ZagMaterial m(d, 7);
    EXPECT_EQ(m.id(), 7);
    EXPECT_EQ(m.name, "skin");
    // The kinds are numbered 0 emission, 1 ambient, 2 diffuse, 3 specular, 4 shininess, 5 alpha,
    // which is also the order of adding.
    EXPECT_EQ(kinds(m.attributes), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(m.transparent);

    ZaMDMaterial partial;
    partial.diffuse.set(ZaMDRGB(1.0f, 0.0f, 0.0f));
    partial.alpha.set(1.0f);
    ZagMaterial p(partial, 2);
    // Absent values leave no attribute behind, so only diffuse and alpha appear.
    EXPECT_EQ(kinds(p.attributes), (std::vector<int>{2, 5}));
    // An alpha attribute alone does not make a material transparent; its value has to be below 1.
    EXPECT_FALSE(p.transparent);
    EXPECT_TRUE(p.name.isNull());
}

TEST_F(MaterialTest, ToModelDataGivesBackThePresentValues)
{
    ZaMDMaterial d = fullData();
    d.emission.reset();
    d.shininess.reset();
    ZagMaterial m(d, 1);
    // This is the second diffuse attribute, after the 0.9, 0.8, 0.7 of the model data. The
    // conversion goes through the list in order and overwrites the earlier value.
    m.addDiffuse()->set(0.3f, 0.3f, 0.3f);   // a later one of a kind wins

    ZaMDMaterial out;
    out.textures.append(zagtest::textureEntry("/kept.png"));
    m.toModelData(out);
    EXPECT_EQ(out.name, "skin");
    // An optional value without an attribute is reported as absent and not as black.
    expectRGB(out.emission, false, {}, "emission");
    expectRGB(out.ambient, true, {0.2f, 0.5f, 0.7f}, "ambient");
    expectRGB(out.diffuse, true, {0.3f, 0.3f, 0.3f}, "diffuse");
    expectRGB(out.specular, true, {0.4f, 0.4f, 0.5f}, "specular");
    EXPECT_FALSE(out.shininess.present);
    ASSERT_TRUE(out.alpha.present);
    EXPECT_EQ(out.alpha.value, 0.5f);
    ASSERT_EQ(out.textures.count(), 1);   // entries already there stay
    EXPECT_EQ(out.textures[0].name, "/kept.png");
}

TEST_F(MaterialTest, ToLegacyMaterialAppendsAttributesAndImageNames)
{
    ZgTexture2d t;
    t.imagePath = "/maps/wood.png";
    t.alphaPath = "/maps/wood_alpha.png";
    t.unit = 2;
    ZagMaterial m(fullData(), 4);
    m.addTexture(&t, false);
    m.transparent = true;

    ZaMaterial legacy;
    // An attribute that is already there shows that the conversion appends and does not replace.
    legacy.addAmbientAttr();
    m.toLegacyMaterial(legacy);
    EXPECT_EQ(legacy.id, 4);
    EXPECT_EQ(legacy.name, "skin");
    // The leading 1 is the ambient attribute from before, followed by the six converted ones.
    EXPECT_EQ(kinds(legacy.attributes), (std::vector<int>{1, 0, 1, 2, 3, 4, 5}));
    // Index 4 is the specular attribute, behind the old ambient and the kinds 0 to 2. The
    // conversion creates the matching class for each kind.
    EXPECT_NE(dynamic_cast<ZaMatSpecularAttr*>(*legacy.attributes[4]), nullptr);
    EXPECT_TRUE(legacy.transparent);
    ASSERT_EQ(legacy.textures.count(), 1);
    const ZaTexture& r = legacy.textures[0];
    EXPECT_EQ(r.imageSource, ZaTexture::FromFile);
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.unit, 2);
    EXPECT_EQ(r.fileName, "/maps/wood.png");
    // Only the image path goes into this form; the texture's alpha path is not written.
    EXPECT_TRUE(r.alphaOverrideImage.isNull());
}

TEST_F(MaterialTest, BuildingFromTheRecordFormTakesIdNameAttributesAndRefreshes)
{
    ZaMaterial legacy;
    legacy.id = 9;
    legacy.name = "old";
    legacy.transparent = true;   // replaced by the refresh of addAttributes
    // Diffuse and alpha become kinds 2 and 5 in the material, in the order of this list.
    legacy.addDiffuseAttr()->set(0.5f, 0.5f, 0.5f);
    legacy.addAlphaAttr()->value = 1.0f;
    ZagMaterial m(legacy);
    EXPECT_EQ(m.id(), 9);
    EXPECT_EQ(m.name, "old");
    EXPECT_EQ(kinds(m.attributes), (std::vector<int>{2, 5}));
    EXPECT_NE(*m.attributes[0], *legacy.attributes[0]);   // clones
    // The alpha attribute is 1, so the refresh overrules the true set on the source.
    EXPECT_FALSE(m.transparent);
}

TEST_F(MaterialTest, AContrastCopyFlipsTheAmbientComponentsAroundOneHalf)
{
    ZagMaterial source(fullData(), 1);
    ZagMaterial* copy = nullptr;
    // The new material comes back through the pointer reference, and the caller has to delete it.
    ZagMaterial::makeContrastCopy(copy, source, 12, ZtStr("contrast"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id(), 12);
    EXPECT_EQ(copy->name, "contrast");
    ZaMDMaterial out;
    copy->toModelData(out);
    // A component below one half becomes 1, the others become 0: 0.2 gives 1, while 0.5 and 0.7
    // give 0.
    expectRGB(out.ambient, true, {1.0f, 0.0f, 0.0f}, "ambient");   // 0.2, 0.5, 0.7
    expectRGB(out.diffuse, true, {0.9f, 0.8f, 0.7f}, "diffuse");
    // The copy also takes over the alpha of 0.5.
    EXPECT_TRUE(copy->transparent);
    delete copy;

    ZaMDMaterial noAmbient;
    noAmbient.diffuse.set(ZaMDRGB(0.1f, 0.1f, 0.1f));
    ZagMaterial plain(noAmbient, 2);
    // The pointer still holds the address just deleted, so the function may only write it and must
    // not use its old value.
    ZagMaterial::makeContrastCopy(copy, plain, 3, ZtStr());
    ZaMDMaterial out2;
    copy->toModelData(out2);
    // A source without an ambient colour gets none in the copy.
    EXPECT_FALSE(out2.ambient.present);
    EXPECT_TRUE(copy->name.isNull());
    delete copy;
}

// ---------------------------------------------------------------------------------------
// Textures through the registry

namespace {

// Adds a scratch directory for image files and empties the texture registry after each test. The
// registry is global, so its textures would otherwise still be found by later tests.
class MaterialTextureTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // directory.
        ASSERT_FALSE(dir.path().empty());
    }
    void TearDown() override
    {
        ZgClearTextureRegistry();
        MaterialTest::TearDown();
    }
    // Writes a small one-coloured image and returns its path. An alpha below 255 gives a texture
    // that counts as transparent.
    std::string image(const std::string& name, int alpha = 255)
    {
        std::string path = dir.at(name);
        EXPECT_TRUE(zagtest::writeImage(path, 4, 2, 200, 100, 50, alpha)) << path;
        return path;
    }

    zgtest::ScratchDir dir;
};

}  // namespace

TEST_F(MaterialTextureTest, ThreeTextureEntriesEnableOnlyTheThird)
{
    ZaMDMaterial d;
    d.textures.append(zagtest::textureEntry(image("a.png")));
    d.textures.append(zagtest::textureEntry(image("b.png")));
    d.textures.append(zagtest::textureEntry(image("c.png", 128)));
    ZagMaterial m(d, 1);
    ASSERT_EQ(m.textures.count(), 3);
    // Each texture built from model data takes over the enabled flag, so the last one ends up with
    // it.
    EXPECT_EQ(flags(m), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(m.enabledTexture()->imagePath, dir.at("c.png").c_str());
    // The enabling of the last texture leaves textureTransparent as it was.
    EXPECT_TRUE(m.textures[2]->isTransparent());
    EXPECT_FALSE(m.textureTransparent);
    EXPECT_FALSE(m.transparent);
    // This takes the flag afresh from the enabled texture, whose image has alpha 128.
    m.updateTextureTransparency();
    EXPECT_TRUE(m.textureTransparent);
    EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialTextureTest, AnUnreadableImageBecomesWarningsAndTheBuildGoesOn)
{
    // The file exists and can be opened, but it cannot be decoded as an image.
    zgtest::writeBytes(dir.at("junk.png"), "not an image");
    ZaMDMaterial d;
    d.textures.append(zagtest::textureEntry(dir.at("junk.png")));
    d.textures.append(zagtest::textureEntry(image("good.png")));
    ZagMaterial m(d, 1);
    ASSERT_EQ(m.textures.count(), 1);
    EXPECT_EQ(m.textures[0]->imagePath, dir.at("good.png").c_str());
    // The failed reference leaves no gap: the good texture is at index 0 and enabled.
    EXPECT_EQ(flags(m), (std::vector<bool>{true}));
    // Every error of the registry's load is demoted, not only the newest.
    EXPECT_EQ(messages(), (std::vector<Message>{
                              {"Could not read texture.", false},
                              {"Unable to read texture '" + dir.at("junk.png") + "'.", false},
                              {zgtest::openMessage(dir.at("junk.png")), false}}));
}

TEST_F(MaterialTextureTest, AnOlderErrorOfTheChainIsNeitherDemotedNorCoveredByTheTexturesWarning)
{
    // Already registered: the texture is found, but the error newest afterwards stops the
    // reference; the error stays newest.
    const std::string good = image("good.png");
    // The image is registered before the error is raised, so this load itself succeeds.
    ASSERT_NE(ZgTextureKey(good.c_str()).findOrCreateTexture(0), nullptr);
    ZtError("An earlier step failed.");
    ZaMDMaterial d;
    d.textures.append(zagtest::textureEntry(good));
    ZagMaterial m(d, 1);
    // The constructor takes an error that is newest after the lookup as a failure, although this
    // one was there before and the texture exists.
    EXPECT_EQ(m.textures.count(), 0);
    EXPECT_EQ(messages(), (std::vector<Message>{{"An earlier step failed.", true}}));

    // An unreadable image: no texture, and no warning over the error.
    d.textures[0] = zagtest::textureEntry(dir.at("missing.png"));
    ZagMaterial n(d, 2);
    EXPECT_EQ(n.textures.count(), 0);
    // The failed load changes nothing in the chain: the older error is still an error, and it is
    // the only message.
    EXPECT_EQ(messages(), (std::vector<Message>{{"An earlier step failed.", true}}));
}

TEST_F(MaterialTextureTest, MaterialsNamingOneImageShareOneTextureAndTheModelsTexts)
{
    const std::string path = image("shared.png");
    // The same file gets a second spelling through an environment variable, which is expanded when
    // the texture is looked up.
    ASSERT_EQ(setenv("ZAG_TEST_MAPS", dir.path().c_str(), 1), 0);
    const std::string byVariable = "$ZAG_TEST_MAPS/shared.png";

    ZaMDMaterial d;
    d.textures.append(zagtest::textureEntry(path, 2));
    ZagMaterial first(d, 1);
    // The second reference differs in text, unit and alpha path, and all three reach the shared
    // texture.
    d.textures[0] = zagtest::textureEntry(byVariable, 3, nullptr);
    ZagMaterial second(d, 2);
    ASSERT_EQ(first.textures.count(), 1);
    ASSERT_EQ(second.textures.count(), 1);
    EXPECT_EQ(first.textures[0], second.textures[0]);
    // The registry goes by the expanded path, so both spellings lead to one entry.
    EXPECT_EQ(ZgRegisteredTextureCount(), 1);
    // Not yet in OpenGL: the newest model reference sets the unit and the texts.
    EXPECT_EQ(second.textures[0]->unit, 3);
    EXPECT_EQ(second.textures[0]->imagePath, byVariable.c_str());
    EXPECT_TRUE(second.textures[0]->alphaPath.isNull());

    // The conversion writes the model's own text back, not the expanded path.
    ZaMDMaterial out;
    second.toModelData(out);
    ASSERT_EQ(out.textures.count(), 1);
    EXPECT_EQ(out.textures[0].name, byVariable.c_str());
    unsetenv("ZAG_TEST_MAPS");
}

TEST_F(MaterialTextureTest, ToModelDataWritesEveryTextureEnabledOrNot)
{
    const std::string alpha = dir.at("mask.png");
    // The mask has 4 by 2 pixels like the colour image, hence eight values, one intensity each.
    ASSERT_TRUE(zgtest::writeMagickImage(alpha, 4, 2, "I", std::vector<int>(8, 255)));
    ZaMDMaterial d = fullData();
    d.textures.append(zagtest::textureEntry(image("a.png"), 1, alpha.c_str()));
    d.textures.append(zagtest::textureEntry(image("b.png"), 0));
    ZagMaterial m(d, 1);
    ASSERT_EQ(m.textures.count(), 2);

    ZaMDMaterial out;
    m.toModelData(out);
    expectRGB(out.emission, true, {0.1f, 0.2f, 0.3f}, "emission");
    expectRGB(out.ambient, true, {0.2f, 0.5f, 0.7f}, "ambient");
    expectRGB(out.diffuse, true, {0.9f, 0.8f, 0.7f}, "diffuse");
    expectRGB(out.specular, true, {0.4f, 0.4f, 0.5f}, "specular");
    ASSERT_TRUE(out.shininess.present);
    EXPECT_EQ(out.shininess.value, 12.0f);
    ASSERT_TRUE(out.alpha.present);
    EXPECT_EQ(out.alpha.value, 0.5f);
    ASSERT_EQ(out.textures.count(), 2);
    EXPECT_EQ(out.textures[0].name, dir.at("a.png").c_str());
    // The mask path comes back as the alpha override image, which the conversion to the record
    // form does not write.
    EXPECT_EQ(out.textures[0].alphaOverrideImage, alpha.c_str());
    EXPECT_EQ(out.textures[0].unit, 1);
    EXPECT_EQ(out.textures[0].type, 0);
    EXPECT_EQ(out.textures[1].name, dir.at("b.png").c_str());
    EXPECT_TRUE(out.textures[1].alphaOverrideImage.isNull());
    // The second texture is the enabled one. The conversion writes both, in list order and each
    // with its own unit.
    EXPECT_EQ(out.textures[1].unit, 0);

    // The contrast copy finds the same textures again.
    ZagMaterial* copy = nullptr;
    ZagMaterial::makeContrastCopy(copy, m, 5, ZtStr("c"));
    // The pointers are equal because the copy is built from the same image names, which the
    // registry resolves to the textures it already has.
    EXPECT_EQ(held(*copy), held(m));
    delete copy;
}

TEST_F(MaterialTextureTest, ReferencesWithoutImageNameAreSkipped)
{
    ZaMDMaterial d;
    d.textures.append(zagtest::textureEntry(image("a.png")));
    d.textures.append(ZaMDTexture());   // no image name
    ZagMaterial m(d, 1);
    ASSERT_EQ(m.textures.count(), 1);
    // The nameless entry was the last one. It must not take the enabled flag along, so the flag
    // stays with the texture before it.
    EXPECT_EQ(flags(m), (std::vector<bool>{true}));
    EXPECT_TRUE(messages().empty());

    ZaMaterial legacy;
    ZaTexture named;
    named.fileName = dir.at("a.png").c_str();
    // Nameless references stand on both sides of the named one, so skipping is checked before and
    // after it.
    legacy.textures.append(ZaTexture());
    legacy.textures.append(named);
    legacy.textures.append(ZaTexture());
    ZagMaterial fromLegacy(legacy);
    // The record form leads to the same texture object, because both routes go through the
    // registry.
    EXPECT_EQ(held(fromLegacy), held(m));
    EXPECT_EQ(flags(fromLegacy), (std::vector<bool>{true}));
}

TEST_F(MaterialTextureTest, TheSpiderTextureOfTheTestModelsLoadsWithoutAContext)
{
    // An empty path means that the model file was not found, which fails the test with a clear
    // text here and not later as a missing texture.
    const std::string path = testModelFile("/OBJ/SpiderTex.jpg");
    ASSERT_FALSE(path.empty()) << "OBJ/SpiderTex.jpg of assimp-testmodels is missing";
    ZaMDMaterial d;
    d.name = "spider";
    d.textures.append(zagtest::textureEntry(path));
    ZagMaterial m(d, 1);
    ASSERT_EQ(m.textures.count(), 1) << zgtest::newestText();
    const ZgTexture* t = m.enabledTexture();
    ASSERT_NE(t, nullptr);
    // The size is known as soon as the material is built, since the image is read then. isLoaded
    // speaks only of the upload to OpenGL, which needs a context.
    EXPECT_EQ(t->width, 249);
    EXPECT_EQ(t->height, 250);
    EXPECT_FALSE(t->isLoaded());
    EXPECT_FALSE(t->isTransparent());
    EXPECT_TRUE(messages().empty());
}
