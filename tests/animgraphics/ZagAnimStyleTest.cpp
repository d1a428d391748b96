// The drawing style of an animation and its body records, the drawing switches and who
// casts shadows.
#include "ZagAnim.h"

#include <memory>

#include <gtest/gtest.h>

#include "ZagAnimTreeTestSupport.h"
#include "ZagMaterial.h"

using namespace zagtree;

namespace {

// Two linked animations share one model, so a test can tell what stays on anim from what travels
// to child. Each pair given to makeModel is a body id and its parent's id: body 2 hangs under body
// 1, while 1 and 3 have no parent body.
struct Style : ::testing::Test
{
    Style()
    {
        anim.setModel(model.get());
        child.setModel(model.get());
        anim.addChild(&child);
    }
    // child is declared after anim and is destroyed first, so it is unlinked here, before anim's
    // destructor walks its children.
    ~Style() override { anim.removeChild(&child); }
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}, {3, 0}});
    ZagAnim anim, child;
};

TEST_F(Style, SetStyleKeepsTheFlatColourWhenTheNewStyleHasNone)
{
    ZagDrawStyle_t s;
    s.flatColor = 0x123456;
    s.noFlatColor = false;
    s.drawMode = 2;
    anim.setStyle(s, true);
    EXPECT_EQ(child.style.flatColor, 0x123456);
    ZagDrawStyle_t t;
    t.flatColor = 0xFF;
    t.noFlatColor = true;
    // A style with noFlatColor set hands over its other fields but not its colour: 0xFF is dropped
    // and 0x123456 stays, while drawMode falls from 2 to the 0 that t started with.
    anim.setStyle(t, false);
    EXPECT_EQ(anim.style.flatColor, 0x123456);
    EXPECT_TRUE(anim.style.noFlatColor);
    EXPECT_EQ(anim.style.drawMode, 0);
    EXPECT_EQ(child.style.drawMode, 2);   // not recursive
}

TEST_F(Style, BodyStylesReachChildBodiesAndResetKeepsTheMaterial)
{
    ZagDrawStyle_t s;
    s.ownDrawMode = true;
    s.ownFlags = true;
    s.noFlatColor = false;
    s.overrideMaterial = reinterpret_cast<ZagMaterial*>(&s);   // only compared
    // This recursion follows the model's body tree, not the animation tree: body 2 lies under body
    // 1 and takes the style, body 3 does not.
    anim.setBodyStyle(1, s, true);
    EXPECT_TRUE(anim.bodyStyle(2)->ownDrawMode);
    EXPECT_FALSE(anim.bodyStyle(3)->ownDrawMode);
    EXPECT_EQ(anim.bodyStyle(99), nullptr);
    // Body 3 gets the style directly, so that all three records hold something to reset.
    anim.setBodyStyle(3, s, false);
    anim.resetBodyStyles(true);
    for (int id : {1, 2, 3}) {
        const ZagDrawStyle_t* r = anim.bodyStyle(id);
        EXPECT_FALSE(r->ownDrawMode || r->ownFlags);
        EXPECT_TRUE(r->noFlatColor);
        EXPECT_EQ(r->overrideMaterial, s.overrideMaterial);
    }
}

TEST_F(Style, SwitchesReachTheChildrenOnlyWhenAsked)
{
    // Each getter tells whether the switch has left its default. Switches that start on, such as
    // showGeometry, are therefore set to false and read negated.
    const struct {
        void (*set)(ZagAnim&, bool recursive);
        bool (*get)(const ZagAnim&);
    } cases[] = {
        {[](ZagAnim& a, bool r) { a.setWireframe(true, r); }, [](const ZagAnim& a) { return a.style.wireframe; }},
        {[](ZagAnim& a, bool r) { a.setRecomputeNormals(true, r); },
         [](const ZagAnim& a) { return a.style.recomputeNormals; }},
        {[](ZagAnim& a, bool r) { a.setBackFaceCulling(true, r); },
         [](const ZagAnim& a) { return a.style.backFaceCulling; }},
        {[](ZagAnim& a, bool r) { a.setBonesPickOnly(true, r); },
         [](const ZagAnim& a) { return a.style.bonesPickOnly; }},
        {[](ZagAnim& a, bool r) { a.setShowBones(true, r); }, [](const ZagAnim& a) { return a.showBones; }},
        {[](ZagAnim& a, bool r) { a.setTwoSidedLighting(true, r); },
         [](const ZagAnim& a) { return a.twoSidedLighting; }},
        {[](ZagAnim& a, bool r) { a.setFlatShading(1, r); }, [](const ZagAnim& a) { return a.flatShading == 1; }},
        {[](ZagAnim& a, bool r) { a.setDrawMode(1, r); }, [](const ZagAnim& a) { return a.style.drawMode == 1; }},
        {[](ZagAnim& a, bool r) { a.setShowGeometry(false, r); }, [](const ZagAnim& a) { return !a.showGeometry; }},
        {[](ZagAnim& a, bool r) { a.setDeformVertices(false, r); },
         [](const ZagAnim& a) { return !a.style.deformVertices; }},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // A new pair for each row keeps a switch set by one row from showing up in the next.
        ZagAnim p, c;
        p.addChild(&c);
        EXPECT_FALSE(cases[i].get(p)) << i;
        cases[i].set(p, false);
        EXPECT_TRUE(cases[i].get(p)) << i;
        EXPECT_FALSE(cases[i].get(c)) << i;
        // The parent already holds this value from the call above, so a setter that returned early
        // on an unchanged value would never reach the child.
        cases[i].set(p, true);
        EXPECT_TRUE(cases[i].get(c)) << i;
        p.removeChild(&c);
    }
    // These two setters have no recursive argument and still reach the child.
    anim.setAxesOfMarked(true);
    anim.setAxisSizePercent(40);
    EXPECT_TRUE(child.axesOfMarked);
    EXPECT_EQ(child.axisSizePercent, 40.0f);
}

TEST_F(Style, WhoCastsShadows)
{
    EXPECT_TRUE(anim.bodyCastsShadow(1));
    anim.style.wireframe = true;
    EXPECT_FALSE(anim.bodyCastsShadow(1));
    // A default style has castShadows on and wireframe off. With ownFlags set, the record
    // therefore answers yes even though the animation is still in wireframe.
    ZagDrawStyle_t own;
    own.ownFlags = true;
    anim.setBodyStyle(1, own, false);
    EXPECT_TRUE(anim.bodyCastsShadow(1));   // the record's flags decide
    own.castShadows = false;
    anim.setBodyStyle(1, own, false);
    EXPECT_FALSE(anim.bodyCastsShadow(1));
    // Body 3 has no flags of its own and follows the animation. Wireframe must be off again, or
    // the refusals below would say nothing about marking or passB.
    anim.style.wireframe = false;
    EXPECT_TRUE(anim.bodyCastsShadow(3));
    anim.markBody(3);
    EXPECT_FALSE(anim.bodyCastsShadow(3));
    // Body 2 is unmarked and follows the animation's flags, so passB alone is what refuses here.
    anim.passB = true;
    EXPECT_FALSE(anim.bodyCastsShadow(2));
}

// Alpha and tint over a model with one material, the palette and an override material.
struct Alpha : Style
{
    Alpha()
    {
        modelMaterial = new ZagMaterial;
        // The base constructor has already bound the model, so the alpha calls must read the
        // model's material list when they run, not when the model was set.
        model->materials.append(modelMaterial);   // owned by the model
        override.addDiffuse()->set(0.25f, 0.5f, 1.0f);
    }
    // override is a member of this derived fixture and is destroyed before anim and child in the
    // base, so their pointers to it are cleared while it still exists.
    ~Alpha() override
    {
        // The animations outlive nothing they point to.
        anim.style.overrideMaterial = nullptr;
        child.style.overrideMaterial = nullptr;
    }
    ZagMaterial* modelMaterial;
    ZagMaterial override;
};

TEST_F(Alpha, ClearingLeavesThePaletteItsAlpha)
{
    anim.style.overrideMaterial = &override;
    anim.setAlpha(false, false, 0.5f);
    EXPECT_EQ(anim.alpha(), 0.5f);
    EXPECT_EQ(child.alpha(), -1.0f);
    EXPECT_FALSE(modelMaterial->noAlphaOverride);
    EXPECT_FALSE(override.noAlphaOverride);
    EXPECT_FALSE(anim.paletteMaterials[3]->noAlphaOverride);
    EXPECT_TRUE(anim.hasMaterialAlphaOverride(false));

    // Clearing switches the alpha off in the model's material and the override material only. The
    // palette keeps 0.5 and stays enabled, and hasMaterialAlphaOverride does not count it.
    anim.clearAlpha(false, false);
    EXPECT_EQ(anim.alpha(), -1.0f);
    EXPECT_TRUE(modelMaterial->noAlphaOverride);
    EXPECT_TRUE(override.noAlphaOverride);
    EXPECT_FALSE(anim.paletteMaterials[3]->noAlphaOverride);
    EXPECT_EQ(anim.paletteMaterials[3]->alphaOverride, 0.5f);
    EXPECT_FALSE(anim.hasMaterialAlphaOverride(false));

    // Recursive forms store the alpha in every animation of the subtree.
    anim.setAlpha(false, true, 0.25f);
    EXPECT_EQ(child.alpha(), 0.25f);
    anim.clearAlpha(false, true);
    EXPECT_EQ(child.alpha(), -1.0f);
    // Writing the field directly leaves the materials untouched, so the 0.75 found in the palette
    // can only have come from reapplyAlpha.
    child.alpha_ = 0.75f;
    anim.reapplyAlpha(true);
    EXPECT_EQ(child.paletteMaterials[0]->alphaOverride, 0.75f);
    EXPECT_FALSE(modelMaterial->noAlphaOverride);   // the child shares the model
}

TEST_F(Alpha, AnOverrideMaterialTintsThePalette)
{
    // The pointer is kept across the calls below, which change the palette's materials in place.
    ZagMaterial* p = anim.paletteMaterials[0];
    anim.setOverrideMaterial(&override, false);
    EXPECT_EQ(anim.style.overrideMaterial, &override);
    EXPECT_EQ(p->tint.blue, 1.0f);
    EXPECT_EQ(p->tintWeight, anim.style.tintWeight);
    EXPECT_TRUE(anim.palettePending);   // changed, and no display lists yet
    EXPECT_EQ(child.style.overrideMaterial, nullptr);

    // Set on the body directly, to show that passing null also clears overrides held by the
    // model's bodies.
    model->body(1)->overrideMaterial = &override;
    anim.setOverrideMaterial(nullptr, false);
    EXPECT_EQ(model->body(1)->overrideMaterial, nullptr);   // the bodies drop it
    EXPECT_EQ(p->tintWeight, 0.0f);

    // No material changed, but none has a display list: still pending.
    anim.palettePending = false;
    anim.clearPaletteTint();
    EXPECT_TRUE(anim.palettePending);
    EXPECT_FALSE(anim.hasPreparedPalette());

    ZagMaterial plain;   // no diffuse attribute: white
    anim.setOverrideMaterial(&plain, true);
    // Red and green are the telling channels: the earlier override gave 0.25 and 0.5, whereas its
    // blue was already 1.
    EXPECT_EQ(p->tint.red, 1.0f);
    EXPECT_EQ(p->tint.green, 1.0f);
    EXPECT_EQ(child.style.overrideMaterial, &plain);
    // plain is local and dies before the fixture's animations, so both must drop their pointers to
    // it first.
    anim.forgetMaterial(&plain, true);
    EXPECT_EQ(anim.style.overrideMaterial, nullptr);
    EXPECT_EQ(child.style.overrideMaterial, nullptr);
}

}  // namespace
