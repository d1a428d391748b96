/*
 * Checks the life cycle of an animation: its defaults, construction from existing parts, copying,
 * taking over settings, destruction and marking. An animation only points to its model, mapping,
 * motion and scaling, so the tests create these first and let them outlive it. What it derives
 * from them, such as body records, mapping wrappers, the frame index and the palette, is built at
 * different moments. Much of the checking is about which call builds which part, and about nothing
 * stale being left behind when the sources change.
 */
#include <gtest/gtest.h>

#include "ZaBodyConstant.h"
#include "ZaScaling.h"
#include "ZagAnim.h"
#include "ZagAnimTestSupport.h"
#include "ZagMaterial.h"
#include "ZtStatus.h"

using namespace zagtest;

namespace {

// Counts its own destruction in a counter held by the test, which shows how many constants an
// animation frees. The counter is held by reference and must outlive the object.
struct CountedConstant : ZaBodyFloatConstant
{
    explicit CountedConstant(int& counter) : deleted(counter) {}
    ~CountedConstant() override { ++deleted; }
    int& deleted;
};

}  // namespace

TEST(ZagAnim, NewAnimationDefaults)
{
    ZagAnim a;
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.animTag.value(), 0x987654u);
    EXPECT_EQ(a.validityTag(), 622883);
    EXPECT_EQ(a.name, "Animation");
    EXPECT_EQ(a.hidden, 0);
    EXPECT_TRUE(a.isPickable());
    EXPECT_FALSE(a.hasAlpha());
    // An alpha of -1 stands for none, which is why hasAlpha is false; 0 would be a real value.
    EXPECT_EQ(a.alpha(), -1.0f);
    EXPECT_FALSE(a.hasMotion());
    EXPECT_EQ(a.motion(), nullptr);
    EXPECT_EQ(a.model(), nullptr);
    EXPECT_EQ(a.mapping(), nullptr);
    EXPECT_EQ(a.scaling(), nullptr);
    EXPECT_EQ(a.frameFallback, 0);
    EXPECT_EQ(a.firstFrameNumber, 1);
    EXPECT_EQ(a.currentFrame(), 0);
    // The current frame is read through a pointer that starts at the animation's own counter. Code
    // that copies an animation must not carry the pointer over, or two animations would share one
    // counter.
    EXPECT_EQ(a.currentFrameNumber, &a.ownFrameNumber);
    EXPECT_EQ(a.frameRate, -1.0f);
    // Without a motion, the count and the first frame are both -1 rather than 0, so callers must
    // test for a negative value before using them in a loop or as an index.
    EXPECT_EQ(a.frameCount(), -1);
    EXPECT_EQ(a.firstFrame(), -1);
    EXPECT_EQ(a.frame(false), nullptr);
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_EQ(a.parentBody, nullptr);
    EXPECT_EQ(a.ownerAnim, nullptr);
    EXPECT_EQ(a.ownerBodyId, -1);
    EXPECT_EQ(a.referenceBody, nullptr);
    EXPECT_EQ(a.orientationMode, 2);
    EXPECT_TRUE(a.drawAttachments);
    EXPECT_EQ(a.axisSizePercent, 100.0f);
    EXPECT_TRUE(a.labelAxes);
    EXPECT_FALSE(a.axesOfMarked);
    EXPECT_TRUE(a.showGeometry);
    EXPECT_FALSE(a.showBones);
    EXPECT_FALSE(a.depthOffset);
    EXPECT_FALSE(a.passA);
    EXPECT_FALSE(a.passB);
    EXPECT_FALSE(a.appliedCulling);
    EXPECT_FALSE(a.allBodiesMarked);
    EXPECT_EQ(a.flatShading, 0);
    EXPECT_FALSE(a.twoSidedLighting);
    EXPECT_EQ(a.placement, ZtCoordSystem());
    EXPECT_FALSE(a.usePalette);
    EXPECT_FALSE(a.palettePending);
    EXPECT_EQ(a.paletteMaterials.count(), 0);
    EXPECT_EQ(a.frameOffset, 0);
    EXPECT_TRUE(a.amcFrameRange.documentation.isNull());
    EXPECT_TRUE(a.amcFrameRange.startUnknown);
    EXPECT_TRUE(a.amcFrameRange.endUnknown);
    EXPECT_EQ(a.amcFrameRange.framesPerSecond, 0.0f);
    EXPECT_EQ(a.bodyData_.count(), 0);
    EXPECT_EQ(a.bodyIndex.count(), 0);
    EXPECT_EQ(a.bodyMapWrappers.count(), 0);
    EXPECT_TRUE(a.children.empty());

    // The animation's style differs from a body record's only in back-face culling.
    const ZagDrawStyle_t& s = a.style;
    const ZagAnimBodyData_t record;
    EXPECT_FALSE(s.backFaceCulling);
    EXPECT_TRUE(record.style.backFaceCulling);
    // One loop covers both styles, so a default changed in only one of the two places is caught
    // here.
    for (const ZagDrawStyle_t* t : {&s, &record.style}) {
        EXPECT_FALSE(t->ownDrawMode);
        EXPECT_EQ(t->drawMode, 0);
        EXPECT_FALSE(t->ownFlags);
        EXPECT_FALSE(t->wireframe);
        EXPECT_TRUE(t->deformVertices);
        EXPECT_FALSE(t->recomputeNormals);
        EXPECT_TRUE(t->castShadows);
        EXPECT_FALSE(t->bonesPickOnly);
        EXPECT_EQ(t->tintWeight, 0.5f);
        EXPECT_EQ(t->flatColor, 0);
        EXPECT_TRUE(t->noFlatColor);
        EXPECT_EQ(t->overrideMaterial, nullptr);
    }
    EXPECT_EQ(record.bodyId, -1);
    EXPECT_FALSE(record.current || record.marked || record.showAxes || record.selected);
    EXPECT_EQ(record.selectionOrder, 0u);
}

// These calls run with no drawing context set up, so none of them may depend on one.
TEST(ZagAnim, HooksAndAlphaNeedNoContext)
{
    auto model = makeModel({1});
    ZagAnim a;
    a.setModel(model.get());
    a.setAlpha(false, true, 0.5f);
    EXPECT_TRUE(a.hasAlpha());
    a.clearAlpha(false, true);
    // A null child has to be accepted here.
    a.childAnimationRemoved(nullptr);
    a.hook1();
    a.hook2();
    a.hook3();
    a.hook4();
    EXPECT_FALSE(a.hook5());
    EXPECT_FALSE(a.hasMaterialAlphaOverride(true));
    EXPECT_FALSE(a.hasAlpha());
    // setModel has filled the palette, but list number 0 means that no display list was made for
    // it.
    EXPECT_EQ(a.paletteMaterials[0]->displayList, 0);
}

TEST(ZagAnim, FourArgumentConstructorBindsButIndexesNoFrames)
{
    auto model = makeModel({1, 3});
    auto mapping = makeMapping({3});
    auto motion = makeMotion({1, 2});
    ZaScaling scaling;
    // The constructor binds all four parts and builds the body index and wrappers, but neither the
    // palette nor the frame index. setModel and indexMotionFrames supply those.
    ZagAnim a(model.get(), mapping.get(), motion.get(), &scaling);
    EXPECT_EQ(a.name, "Animation");
    EXPECT_EQ(a.model(), model.get());
    EXPECT_EQ(a.mapping(), mapping.get());
    EXPECT_EQ(a.motion(), motion.get());
    EXPECT_EQ(a.scaling(), &scaling);
    // The index runs from body id to record position. Record 0 belongs to id 0, bodies 1 and 3
    // take records 1 and 2, and the unused id 2 holds -1.
    EXPECT_EQ(toVector(a.bodyIndex), (std::vector<int>{0, 1, -1, 2}));
    // Wrappers are also looked up by body id, so a mapping for body 3 alone needs four entries,
    // and its first body map lands in entry 3.
    ASSERT_EQ(a.bodyMapWrappers.count(), 4);
    EXPECT_EQ(a.bodyMapWrappers[3]->bodyMap, *mapping->bodyMaps[0]);
    EXPECT_EQ(a.paletteMaterials.count(), 0);
    EXPECT_FALSE(a.palettePending);
    EXPECT_EQ(a.frameIndexCount, 0);
    // The motion is bound, yet a lookup gives null until the frames are indexed.
    EXPECT_EQ(a.frameAt(true, 1), nullptr);
    a.indexMotionFrames();
    EXPECT_EQ(a.frameAt(true, 1), motion->frames[0]);
}

TEST(ZagAnim, CopySharesWhatItPointsToAndStartsDetached)
{
    auto model = makeModel({1, 2});
    auto mapping = makeMapping({1, 2});
    auto motion = makeMotion({1, 2, 3});
    ZaScaling scaling;
    ZagAnim parent;
    ZagAnim a;
    a.setModel(model.get());
    a.setMapping(mapping.get());
    a.setMotion(motion.get());
    a.setScaling(&scaling);
    // The values from here on differ from the defaults, so that each check on the copy can tell a
    // copied field from a fresh one.
    a.name = "walker";
    a.hidden = 1;
    a.referenceBody = model->body(2);
    a.orientationMode = 1;
    a.parent = &parent;
    a.parentBody = model->body(1);
    a.ownerAnim = &parent;
    a.ownerBodyId = 1;
    a.pickable = false;
    a.twoSidedLighting = true;
    a.placement.translate(1, 2, 3);
    a.frameFallback = 2;
    a.alpha_ = 0.25f;
    a.setCurrentFrame(3);
    a.labelAxes = false;
    a.showBones = true;
    a.style.wireframe = true;
    a.frameOffset = 4;
    a.markBody(1);
    // The link is made by hand and only gives the list an entry that the copy must not take over.
    a.children.push_back(&parent);

    ZagAnim c(a);
    EXPECT_EQ(c.name, "walker");
    EXPECT_EQ(c.hidden, 1);
    EXPECT_EQ(c.referenceBody, model->body(2));
    EXPECT_EQ(c.orientationMode, 1);
    EXPECT_EQ(c.parent, &parent);
    EXPECT_EQ(c.parentBody, model->body(1));
    // The parent links are copied but the owner links are not, so a copy of an owned animation
    // starts without an owner.
    EXPECT_EQ(c.ownerAnim, nullptr);
    EXPECT_EQ(c.ownerBodyId, -1);
    EXPECT_EQ(c.model(), model.get());
    EXPECT_EQ(c.mapping(), mapping.get());
    EXPECT_EQ(c.motion(), motion.get());
    EXPECT_EQ(c.scaling(), &scaling);
    EXPECT_FALSE(c.pickable);
    EXPECT_TRUE(c.twoSidedLighting);
    EXPECT_EQ(c.placement, a.placement);
    EXPECT_EQ(c.frameFallback, 2);
    EXPECT_EQ(c.alpha(), 0.25f);
    // Everything else as new.
    EXPECT_EQ(c.currentFrame(), 0);
    // The copy points at its own counter, so moving it to another frame leaves the source where it
    // was.
    EXPECT_EQ(c.currentFrameNumber, &c.ownFrameNumber);
    EXPECT_TRUE(c.labelAxes);
    EXPECT_FALSE(c.showBones);
    EXPECT_FALSE(c.style.wireframe);
    EXPECT_EQ(c.frameOffset, 0);
    // The model pointer is copied but no records are built from it, so bodyData has nothing to
    // return until the model is set again.
    EXPECT_EQ(c.bodyData_.count(), 0);
    EXPECT_EQ(c.bodyIndex.count(), 0);
    EXPECT_EQ(c.frameIndexCount, 0);
    EXPECT_EQ(c.paletteMaterials.count(), 0);
    EXPECT_TRUE(c.children.empty());
    EXPECT_TRUE(c.isValid());
    // The mapping is bound.
    ASSERT_EQ(c.bodyMapWrappers.count(), 3);
    EXPECT_EQ(c.bodyMapWrappers[2]->bodyMap, *mapping->bodyMaps[1]);
    // The wrapper points into the mapping itself, so the mapping must outlive the copy as well as
    // the source.
    EXPECT_EQ(c.bodyMapWrappers[2]->fixedSet, &mapping->fixedSet);
    // An animation's destructor works through its children, so the hand-made link is removed
    // before a is destroyed.
    a.children.clear();
}

TEST(ZagAnim, CopySettingsFrom)
{
    auto model = makeModel({1, 2});
    auto mapping = makeMapping({2});
    auto motion = makeMotion({1, 4});
    ZaScaling scaling;
    ZagAnim source;
    source.setModel(model.get());
    source.setMapping(mapping.get());
    source.setMotion(motion.get());
    source.setScaling(&scaling);
    source.name = "source";
    source.hidden = 1;
    source.placement.translate(0, 1, 0);
    source.style.drawMode = 2;
    source.style.tintWeight = 0.75f;
    source.setCurrentFrame(4);
    source.labelAxes = false;
    source.axesOfMarked = true;
    source.depthOffset = true;
    source.passA = true;
    source.passB = true;
    source.frameFallback = 1;
    // Pickable is changed in the source only to show that the target does not take it over.
    source.pickable = false;

    ZagAnim owner;
    ZagAnim target;
    // The target starts out owned, so that the call can be seen to clear the owner.
    target.ownerAnim = &owner;
    target.ownerBodyId = 3;
    target.style.flatColor = 0x123456;
    target.style.noFlatColor = true;
    // Unlike the copy constructor, this takes the style, current frame and passes as well, and
    // builds records and frame index. It leaves out the scaling and pickable.
    target.copySettingsFrom(source);
    EXPECT_EQ(target.name, "source");
    EXPECT_EQ(target.hidden, 1);
    EXPECT_EQ(target.model(), model.get());
    EXPECT_EQ(target.mapping(), mapping.get());
    EXPECT_EQ(target.motion(), motion.get());
    EXPECT_EQ(target.scaling(), nullptr);
    EXPECT_EQ(target.placement, source.placement);
    EXPECT_EQ(target.style.drawMode, 2);
    EXPECT_EQ(target.style.tintWeight, 0.75f);
    EXPECT_FALSE(target.style.backFaceCulling);
    EXPECT_TRUE(target.style.noFlatColor);
    EXPECT_EQ(target.style.flatColor, 0x123456);   // without a source colour, none is taken
    EXPECT_EQ(target.currentFrame(), 4);
    EXPECT_FALSE(target.labelAxes);
    EXPECT_TRUE(target.axesOfMarked);
    EXPECT_TRUE(target.depthOffset);
    EXPECT_TRUE(target.passA);
    EXPECT_TRUE(target.passB);
    EXPECT_EQ(target.frameFallback, 1);
    EXPECT_TRUE(target.pickable);
    EXPECT_EQ(target.ownerAnim, nullptr);
    EXPECT_EQ(target.ownerBodyId, -1);
    // Records exist at once: id 0 and bodies 1 and 2 take positions 0, 1 and 2.
    EXPECT_EQ(toVector(target.bodyIndex), (std::vector<int>{0, 1, 2}));
    // The wrappers and the frame index follow the mapping and motion it now holds.
    ASSERT_EQ(target.bodyMapWrappers.count(), 3);
    EXPECT_EQ(target.bodyMapWrappers[2]->bodyMap, *mapping->bodyMaps[0]);
    // The motion has frames 1 and 4. Numbers 1 to 3 lead to position 0, the last frame reached so
    // far, and number 4 leads to position 1.
    EXPECT_EQ(expandedFrameIndex(target), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(target.frame(true), motion->frames[1]);

    // With a colour in the source, a second copy onto the same target replaces 0x123456 and lowers
    // noFlatColor.
    source.style.noFlatColor = false;
    source.style.flatColor = 0xff;
    target.copySettingsFrom(source);
    EXPECT_FALSE(target.style.noFlatColor);
    EXPECT_EQ(target.style.flatColor, 0xff);
}

TEST(ZagAnim, CopySettingsFromAMotionWithFewerFramesReadsOnlyItsOwn)
{
    auto longMotion = makeMotion({1, 2, 3, 4, 5, 6});
    auto shortMotion = makeMotion({1});
    ZagAnim target;
    target.setMotion(longMotion.get());
    ZagAnim source;
    source.setMotion(shortMotion.get());
    target.copySettingsFrom(source);
    // Frame 6 existed only in the target's former motion. A null result shows that the index was
    // rebuilt for the single frame and that no old entry is used.
    target.setCurrentFrame(6);
    EXPECT_EQ(target.frame(true), nullptr);
    EXPECT_EQ(target.frameCount(), 1);
}

TEST(ZagAnim, DestructionUnmarksTheSubtreeAndFreesOnlyWhatItOwns)
{
    auto model = makeModel({1, 2});
    auto childModel = makeModel({1});
    auto mapping = makeMapping({1});
    auto motion = makeMotion({1, 2});
    auto scaling = std::make_unique<ZaScaling>();
    ZagAnim child;
    child.setModel(childModel.get());
    // Id 0 has a record of its own besides body 1, so both must be marked before allBodiesMarked
    // can become true.
    child.markBody(0);
    child.markBody(1);
    child.updateAllBodiesMarked();
    ASSERT_TRUE(child.allBodiesMarked);
    int deleted = 0;
    {
        // The inner block ends this animation's life while the test still holds everything it
        // pointed to.
        ZagAnim a(model.get(), mapping.get(), motion.get(), scaling.get());
        // The constructor has already bound this model, but only setModel creates the palette,
        // which the animation then has to free.
        a.setModel(model.get());
        a.indexMotionFrames();
        a.children.push_back(&child);
        child.parent = &a;
        // The child sits on the stack, so the destructor may unmark it through the child list but
        // must not delete it through either list.
        a.afterModelDrawables.append(&child);
        a.asfBodyConstants.append(new CountedConstant(deleted));
        a.amcBodyConstants.append(new CountedConstant(deleted));
        a.amcBodyConstants.append(new CountedConstant(deleted));
        ASSERT_EQ(a.paletteMaterials.count(), 8);
    }
    // One ASF constant and two AMC constants were handed over, and the animation deletes all
    // three.
    EXPECT_EQ(deleted, 3);
    EXPECT_FALSE(child.bodyData(0)->marked);
    EXPECT_FALSE(child.bodyData(1)->marked);
    EXPECT_FALSE(child.allBodiesMarked);
    EXPECT_TRUE(child.isValid());
    EXPECT_EQ(child.model(), childModel.get());
    // The animation this link was set to no longer exists, so the child must not follow it when it
    // is destroyed in turn.
    child.parent = nullptr;
    // What the animation pointed to is alive and unchanged.
    EXPECT_TRUE(model->isValid());
    EXPECT_EQ(model->bodyCount, 2);
    EXPECT_EQ(mapping->bodyMapCount(), 1);
    EXPECT_EQ(motion->frameCount(), 2);
    EXPECT_EQ(motion->frames[1]->id, 2);
}

TEST(ZagAnim, MarkingAndAllBodiesMarked)
{
    ZagAnim empty;
    empty.updateAllBodiesMarked();
    // With no records there is nothing unmarked, so the answer is true. A caller that needs at
    // least one marked body has to check for that separately.
    EXPECT_TRUE(empty.allBodiesMarked);
    empty.markBody(0);   // no record: nothing

    auto model = makeModel({1, 3});
    ZagAnim a;
    a.setModel(model.get());
    a.updateAllBodiesMarked();
    EXPECT_FALSE(a.allBodiesMarked);
    // The model has bodies 1 and 3, but record 0 counts too; leaving it out would keep
    // allBodiesMarked false.
    for (int id : {0, 1, 3})
        a.markBody(id);
    EXPECT_FALSE(a.allBodiesMarked);   // not updated by the mark itself
    a.updateAllBodiesMarked();
    EXPECT_TRUE(a.allBodiesMarked);
    a.unmarkBody(3);
    EXPECT_TRUE(a.bodyData(1)->marked);
    EXPECT_FALSE(a.bodyData(3)->marked);
    // Unmarking does not touch the flag either. It stays true until this call, so it must be
    // refreshed after a change and before it is read.
    a.updateAllBodiesMarked();
    EXPECT_FALSE(a.allBodiesMarked);
    // Ids without a record are ignored.
    for (int id : {-1, 2, 4, 1000})
        a.markBody(id);
    // Id 2 lies inside the index but has no record, whereas -1 and 1000 lie outside it. All three
    // give null, so callers must check the pointer.
    EXPECT_EQ(a.bodyData(2), nullptr);
    EXPECT_EQ(a.bodyData(-1), nullptr);
    EXPECT_EQ(a.bodyData(1000), nullptr);
}
