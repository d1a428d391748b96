/*
 * Checks the tables a ZagAnim derives from what is set on it: body records and their index from
 * the model, body map wrappers from the mapping, slider maps from both together, and the frame
 * index from the motion. The tests call a setter and then read the derived members directly, often
 * comparing the whole table with an expected one. Models, mappings and motions are built by the
 * support header, and the animation gets raw pointers to them. Status messages go to one global
 * chain, so a test that inspects them must empty it first.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZaFixedVarMapping.h"
#include "ZaMaterial.h"
#include "ZaScaling.h"
#include "ZagAnim.h"
#include "ZagAnimTestSupport.h"
#include "ZagMaterial.h"
#include "ZagSliderGroup.h"
#include "ZtStatus.h"

using namespace zagtest;

namespace {

// The global chain's messages, newest first; the chain is emptied.
std::vector<std::string> takeMessages()
{
    std::vector<std::string> texts;
    // A message without characters becomes an empty string, because a std::string cannot be built
    // from a null pointer.
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        texts.push_back(s->message().chars() ? s->message().chars() : "");
    // Clearing comes after the texts are copied into strings, so the result does not depend on the
    // chain's entries.
    ZtGlobalStatus().clear();
    return texts;
}

// Appends a named group to the model and returns the same object the model now holds, so a test
// can compare pointers with it. The group is allocated here and not deleted here.
ZagSliderGroup* addModelSliderGroup(ZagModel& model, const char* name, const std::vector<const char*>& sliders)
{
    auto* g = new ZagSliderGroup;
    // Taken before the append, so ids run from 1: the first group gets 0 + 1, the second 1 + 1.
    g->id = model.sliderGroups.count() + 1;
    g->name = name;
    ZtArray<ZagSliderSetting> settings;
    settings.setSize(static_cast<int>(sliders.size()));
    for (size_t i = 0; i < sliders.size(); ++i)
        settings[static_cast<int>(i)].name = sliders[i];
    g->setSliders(settings);
    model.sliderGroups.append(g);
    return g;
}

// Slider ids are numbered from 1 within each group, in the order of the names. The group is filled
// completely before it is pushed, since the mapping's list holds it by value.
void addMappingSliderGroup(ZaMapping& mapping, const char* name, const std::vector<const char*>& sliders)
{
    ZaMappingSliderGroup g;
    g.name = name;
    int id = 1;
    for (const char* s : sliders)
        g.sliders.push_back(ZaMappingSlider{ZtStr(s), id++});
    mapping.sliderGroups.push_back(g);
}

// Keeps the order of the record array, so comparing the result checks the sorting of the records
// as well as their presence.
std::vector<int> recordIds(const ZagAnim& a)
{
    std::vector<int> ids;
    for (int i = 0; i < a.bodyData_.count(); ++i)
        ids.push_back(a.bodyData_[i].bodyId);
    return ids;
}

}  // namespace

// bodyIndex is looked up by body id and gives a position in bodyData_, or -1 for an id without a
// body. Bodies {5, 2} give records 0, 2, 5 at positions 0, 1, 2, so entries 0, 2 and 5 hold 0, 1
// and 2 and the rest hold -1. Record 0 exists even when the model has no bodies of its own.
TEST(ZagAnimData, BodyRecordsAndIndex)
{
    struct Case {
        std::vector<int> bodies;
        std::vector<int> ids;
        std::vector<int> index;
    };
    const Case cases[] = {
        {{1, 3}, {0, 1, 3}, {0, 1, -1, 2}},
        {{}, {0}, {0}},
        {{5, 2}, {0, 2, 5}, {0, -1, 1, -1, -1, 2}},
    };
    for (const Case& c : cases) {
        auto model = makeModel(c.bodies);
        ZagAnim a;
        a.setModel(model.get());
        EXPECT_EQ(recordIds(a), c.ids);
        EXPECT_EQ(toVector(a.bodyIndex), c.index);
        // The model's last slot is empty; the index still covers every body.
        EXPECT_EQ(model->bodies[model->bodies.count() - 1], nullptr);
    }

    // No model, or a model without a body array: no records.
    ZagModel bare;
    ZagAnim a;
    a.setModel(&bare);
    EXPECT_EQ(a.bodyData_.count(), 0);
    EXPECT_EQ(a.bodyIndex.count(), 0);
    auto model = makeModel({1});
    a.setModel(model.get());
    EXPECT_EQ(a.bodyData_.count(), 2);
    a.setModel(nullptr);
    EXPECT_EQ(a.bodyData_.count(), 0);
    EXPECT_EQ(a.bodyIndex.count(), 0);
    // The virtual rebuild is the class's own.
    a.setModel(model.get());
    // The mark is there to be lost: a full rebuild starts from fresh records, unlike adding or
    // removing a body, which carries the records over.
    a.bodyData(1)->marked = true;
    a.rebuildBodyData();
    EXPECT_FALSE(a.bodyData(1)->marked);
}

// The wrapper table is looked up by body id and reaches up to the largest id that binds, with at
// least one entry. Body maps {2, 0} give three entries: id 0 finds map 1, id 1 nothing, id 2 map
// 0.
TEST(ZagAnimData, BodyMapWrappers)
{
    struct Case {
        std::vector<int> bodyMapIds;
        std::vector<int> wrapperToMap;   // per body id: the body map's position, or -1
    };
    const Case cases[] = {
        {{}, {-1}},
        {{2, 0}, {1, -1, 0}},
        {{1, 1}, {-1, 1}},                // a later body map of the same id wins
        {{-1, 1}, {-1, 1}},               // an id below 0 binds nothing
        {{ZaMaxBodyId + 1, 0}, {1}},      // nor one beyond the body ids
    };
    for (const Case& c : cases) {
        auto mapping = makeMapping(c.bodyMapIds);
        ZagAnim a;
        a.setMapping(mapping.get());
        EXPECT_EQ(a.mapping(), mapping.get());
        ASSERT_EQ(a.bodyMapWrappers.count(), static_cast<int>(c.wrapperToMap.size()));
        for (int id = 0; id < a.bodyMapWrappers.count(); ++id) {
            const ZagAnim::BodyMapWrapper w = a.bodyMapWrapper(id);
            const int k = c.wrapperToMap[id];
            if (k < 0) {
                EXPECT_TRUE(w.isNull()) << id;
                // A null wrapper can still be read through the arrow; its fixedSet is null instead
                // of pointing into the mapping.
                EXPECT_EQ(w->fixedSet, nullptr);
            } else {
                EXPECT_EQ(w->bodyMap, *mapping->bodyMaps[k]) << id;
                EXPECT_EQ(w->fixedSet, &mapping->fixedSet);
            }
        }
        // The first id past the end and a negative id both yield a null wrapper, so callers need
        // no range check of their own.
        EXPECT_TRUE(a.bodyMapWrapper(a.bodyMapWrappers.count()).isNull());
        EXPECT_TRUE(a.bodyMapWrapper(-1).isNull());
        a.setMapping(nullptr);
        EXPECT_EQ(a.bodyMapWrappers.count(), 0);
    }
}

// The first model set creates eight materials, each with a single diffuse attribute holding byte
// colours divided by 255; 66, for instance, becomes about 0.259. The palette then stays for the
// life of the animation, whatever model follows.
TEST(ZagAnimData, Palette)
{
    const int colours[8][3] = {{0, 66, 159},   {86, 108, 127}, {172, 190, 74}, {206, 121, 73},
                               {112, 71, 190}, {143, 114, 160}, {79, 230, 250}, {74, 178, 98}};
    auto model = makeModel({1});
    ZagAnim a;
    a.setModel(model.get());
    EXPECT_TRUE(a.palettePending);
    ASSERT_EQ(a.paletteMaterials.count(), 8);
    for (int k = 0; k < 8; ++k) {
        const ZagMaterial* m = a.paletteMaterials[k];
        ASSERT_EQ(m->attributes.count(), 1);
        auto* d = dynamic_cast<const ZaMatDiffuseAttr*>(*m->attributes[0]);
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->red, colours[k][0] / 255.0f) << k;
        EXPECT_FLOAT_EQ(d->green, colours[k][1] / 255.0f) << k;
        EXPECT_FLOAT_EQ(d->blue, colours[k][2] / 255.0f) << k;
    }
    // Another model, or none, keeps the palette.
    ZagMaterial* first = a.paletteMaterials[0];
    // Reset by hand so that a setter which created the palette again would be noticed by the flag
    // as well as by the pointer.
    a.palettePending = false;
    a.setModel(nullptr);
    a.setModel(model.get());
    EXPECT_EQ(a.paletteMaterials[0], first);
    EXPECT_FALSE(a.palettePending);

    ZagAnim b;
    // Here the palette exists before any model does; the first setModel must then keep it and
    // leave palettePending unset.
    b.createPaletteMaterials();
    first = b.paletteMaterials[0];
    b.setModel(model.get());
    EXPECT_EQ(b.paletteMaterials[0], first);
    EXPECT_FALSE(b.palettePending);

    ZagAnim none;
    none.setModel(nullptr);
    EXPECT_EQ(none.paletteMaterials.count(), 0);
}

// Slider maps need both a model and a mapping, so whichever setter comes second triggers the
// set-up. Failure is reported through the global status chain and leaves no maps, while the
// setter's other work still takes effect.
TEST(ZagAnimData, SliderSetUp)
{
    ZtGlobalStatus().clear();
    auto model = makeModel({1});
    ZagSliderGroup* face = addModelSliderGroup(*model, "face", {"smile", "blink"});
    ZagSliderGroup* hand = addModelSliderGroup(*model, "hand", {"fist"});
    auto mapping = makeMapping({1});
    // The groups are listed in the opposite order to the model's. The maps follow the mapping's
    // order, so entry 0 is hand and entry 1 is face, matched by name.
    addMappingSliderGroup(*mapping, "hand", {"fist"});
    addMappingSliderGroup(*mapping, "face", {"blink"});

    ZagAnim a;
    a.setMapping(mapping.get());
    EXPECT_EQ(a.sliderGroupMaps.count(), 0);   // no model yet
    a.setModel(model.get());
    ASSERT_EQ(a.sliderGroupMaps.count(), 2);
    EXPECT_EQ(a.sliderGroupMaps[0].modelGroup, hand);
    EXPECT_EQ(a.sliderGroupMaps[1].modelGroup, face);
    ASSERT_EQ(a.sliderGroupMaps[1].maps.count(), 1);
    EXPECT_EQ(a.sliderGroupMaps[1].maps[0].modelSlider, face->indexOf("blink"));
    EXPECT_TRUE(takeMessages().empty());
    a.setModel(nullptr);
    EXPECT_EQ(a.sliderGroupMaps.count(), 0);

    // A group the model lacks: the message, no maps, and the setters complete.
    auto missing = makeMapping({1});
    // The unknown group comes first and a valid one second; the result must still be no maps at
    // all, not a partial set holding only face.
    addMappingSliderGroup(*missing, "tail", {"wag"});
    addMappingSliderGroup(*missing, "face", {"smile"});
    // The earlier mapping is still set, so this succeeds without a message; the two messages read
    // below come from the next line alone.
    a.setModel(model.get());
    a.setMapping(missing.get());
    EXPECT_EQ(a.sliderGroupMaps.count(), 0);
    EXPECT_EQ(a.mapping(), missing.get());
    EXPECT_EQ(a.bodyMapWrappers.count(), 2);
    std::vector<std::string> texts = takeMessages();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Unable to set up sliders.");
    EXPECT_EQ(texts[1], "The mapping specifies a slider group that doesn't exist in the model.");

    // An error already newest stops the set-up after the first group.
    ZtError("Earlier failure.");
    // This mapping worked above, so the empty result can only come from the error already in the
    // chain. The general message is added on top of it, which puts the cause second.
    a.setMapping(mapping.get());
    EXPECT_EQ(a.sliderGroupMaps.count(), 0);
    texts = takeMessages();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Unable to set up sliders.");
    EXPECT_EQ(texts[1], "Earlier failure.");
    // A warning newest does not.
    ZtWarning("Only a warning.");
    // The same mapping is set once more, and the set-up must run again although the pointer has
    // not changed: the maps go from 0 to 2. The one message left is the warning itself.
    a.setMapping(mapping.get());
    EXPECT_EQ(a.sliderGroupMaps.count(), 2);
    EXPECT_EQ(takeMessages().size(), 1u);
}

// Adding or removing a body rebuilds the record array but carries marks, selection, style,
// children and drawables over by body id.
TEST(ZagAnimData, RefreshKeepsTheRecordsOfBodiesThatStay)
{
    auto model = makeModel({1, 2, 3});
    ZagAnim a;
    a.setModel(model.get());
    ZagAnim attached;
    ZagAnim drawable;
    a.bodyData(1)->marked = true;
    a.bodyData(1)->afterBodyDrawables.append(&drawable);
    a.bodyData(2)->marked = true;
    a.bodyData(3)->selected = true;
    a.bodyData(3)->selectionOrder = 7;
    a.bodyData(3)->current = true;
    a.bodyData(3)->showAxes = true;
    a.bodyData(3)->style.wireframe = true;
    a.bodyData(3)->style.noFlatColor = false;
    a.bodyData(3)->style.flatColor = 0x00ff00;
    a.bodyData(3)->attachedChildren.append(&attached);
    a.bodyData(0)->style.flatColor = 0x0000ff;   // no flat colour set: the value is not kept

    // Removing body 2 moves body 3's record from position 3 to 2, so a refresh that copied by
    // position would give it the wrong state.
    a.removeModelBody(2);
    EXPECT_EQ(recordIds(a), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(toVector(a.bodyIndex), (std::vector<int>{0, 1, -1, 2}));
    EXPECT_TRUE(a.bodyData(1)->marked);
    ASSERT_EQ(a.bodyData(1)->afterBodyDrawables.count(), 1);
    EXPECT_EQ(*a.bodyData(1)->afterBodyDrawables[0], &drawable);
    const ZagAnimBodyData_t* three = a.bodyData(3);
    EXPECT_TRUE(three->selected);
    EXPECT_EQ(three->selectionOrder, 7u);
    EXPECT_TRUE(three->current);
    EXPECT_TRUE(three->showAxes);
    EXPECT_TRUE(three->style.wireframe);
    EXPECT_FALSE(three->style.noFlatColor);
    EXPECT_EQ(three->style.flatColor, 0x00ff00);
    ASSERT_EQ(three->attachedChildren.count(), 1);
    EXPECT_EQ(*three->attachedChildren[0], &attached);
    EXPECT_EQ(a.bodyData(0)->style.flatColor, 0);

    // A new body gets a new record.
    ZagBody* added = a.addModelChildBody(model->body(1), 5);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(recordIds(a), (std::vector<int>{0, 1, 3, 5}));
    EXPECT_FALSE(a.bodyData(5)->marked);
    EXPECT_TRUE(a.bodyData(1)->marked);
}

// Changing an id must keep the record's contents and also update ownerBodyId in the drawables hung
// on that body, in both the after-body and the bone-pass list. The owner ids are set by hand
// because the drawables are appended straight to the lists.
TEST(ZagAnimData, ChangeModelBodyIdMovesTheRecordAndItsDrawables)
{
    auto model = makeModel({1, 2});
    ZagAnim a;
    a.setModel(model.get());
    ZagAnim hung;
    ZagAnim bone;
    ZagAnim elsewhere;
    hung.ownerBodyId = 2;
    bone.ownerBodyId = 2;
    elsewhere.ownerBodyId = 1;
    a.bodyData(2)->afterBodyDrawables.append(&hung);
    a.bodyData(2)->bonePassDrawables.append(&bone);
    a.bodyData(1)->afterBodyDrawables.append(&elsewhere);
    a.bodyData(2)->marked = true;

    a.changeModelBodyId(2, 4);
    EXPECT_EQ(recordIds(a), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(a.bodyData(2), nullptr);
    EXPECT_TRUE(a.bodyData(4)->marked);
    EXPECT_EQ(a.bodyData(4)->afterBodyDrawables.count(), 1);
    EXPECT_EQ(hung.ownerBodyId, 4);
    EXPECT_EQ(bone.ownerBodyId, 4);
    EXPECT_EQ(elsewhere.ownerBodyId, 1);
}

// In the expanded index, entry n - 1 belongs to frame number n and holds the position of the frame
// in effect there, or -1 before the first. Ids {3, 4, 7} give -1 for 1 and 2, then 0 for 3, 1 for
// 4 to 6, and 2 for 7.
TEST(ZagAnimData, FrameIndex)
{
    struct Case {
        std::vector<int> frameIds;
        std::vector<int> index;
    };
    const Case cases[] = {
        {{3, 4, 7}, {-1, -1, 0, 1, 1, 1, 2}},
        {{1}, {0}},
        {{}, {}},
        {{0, 2}, {-1, 1}},     // an id below 1 gets no entry
        {{-3, -1}, {}},        // a last id below 1: no index
        {{0}, {}},
        {{2, 2, 4}, {-1, 1, 1, 2}},   // a repeated id: its last frame
        {{5, 3}, {-1, -1, 1}},        // out of order: numbers up to the last frame's id
    };
    for (const Case& c : cases) {
        auto motion = makeMotion(c.frameIds);
        ZagAnim a;
        a.setMotion(motion.get());
        EXPECT_EQ(expandedFrameIndex(a), c.index);
        // Lookups stay inside the index and the motion.
        for (int n = -2; n <= 9; ++n) {
            const ZaFrame* f = a.frameAt(false, n);
            if (f) {
                EXPECT_EQ(f->id, n);
            }
        }
    }
    ZagAnim a;
    auto motion = makeMotion({1, 2});
    a.setMotion(motion.get());
    a.setMotion(nullptr);
    EXPECT_EQ(a.frameIndexCount, 0);
    EXPECT_TRUE(a.frameIndex.empty());
}

// Frame numbers far apart: the index holds one step per frame, not one entry per number
// up to the last id, and finds the frames as a dense one would.
TEST(ZagAnimData, FrameIndexOfSparseIds)
{
    auto motion = makeMotion({1, 1000, 2147483647});
    ZagAnim a;
    a.setMotion(motion.get());
    EXPECT_EQ(a.frameIndex.size(), 3u);
    // frameCount is the last frame's id, not the number of frames, which is three here.
    EXPECT_EQ(a.frameCount(), 2147483647);
    EXPECT_EQ(a.motionFrame(2147483647), motion->frames[2]);
    EXPECT_EQ(a.motionFrame(1000), motion->frames[1]);
    // motionFrame wants an exact number, while the next and previous searches return ids and
    // accept a number between frames: before 5000 comes 1000. Past the last frame the answer is
    // -1.
    EXPECT_EQ(a.motionFrame(999), nullptr);
    EXPECT_EQ(a.nextMotionFrame(1), 1000);
    EXPECT_EQ(a.nextMotionFrame(1000), 2147483647);
    EXPECT_EQ(a.nextMotionFrame(2147483647), -1);
    EXPECT_EQ(a.previousMotionFrame(2147483647), 1000);
    EXPECT_EQ(a.previousMotionFrame(1000), 1);
    EXPECT_EQ(a.previousMotionFrame(5000), 1000);
    a.frameFallback = 1;
    // The number lies between the second and third frame, so fallback 1 gives the second.
    EXPECT_EQ(a.frameAt(false, 123456789), motion->frames[1]);
}

// With fallback 0 the number must match. Fallbacks 1 and 2 both take the last earlier frame, so 6
// gives 4 and 9 gives 7; they differ before the first frame, where 1 gives that first frame and 2
// gives null.
TEST(ZagAnimData, FrameAtWithFallbacks)
{
    auto motion = makeMotion({3, 4, 7});
    ZagAnim a;
    a.setMotion(motion.get());
    struct Case {
        int number;
        int fallback;
        int expectedId;   // -1: null
    };
    const Case cases[] = {
        {2, 0, -1}, {2, 1, 3}, {2, 2, -1},
        {6, 0, -1}, {6, 1, 4}, {6, 2, 4},
        {9, 0, -1}, {9, 1, 7}, {9, 2, 7},
        {4, 0, 4},  {0, 1, 3}, {-5, 1, 3}, {-5, 2, -1},
    };
    for (const Case& c : cases) {
        a.frameFallback = c.fallback;
        const ZaFrame* f = a.frameAt(false, c.number);
        EXPECT_EQ(f ? f->id : -1, c.expectedId) << c.number << " fallback " << c.fallback;
        // With true as the first argument the fallback is ignored, and 4 is the only number in the
        // table that has a frame.
        EXPECT_EQ(a.frameAt(true, c.number), c.number == 4 ? motion->frames[1] : nullptr);
        a.setCurrentFrame(c.number);
        EXPECT_EQ(a.frame(false), f);
    }
    ZagAnim none;
    none.frameFallback = 1;
    EXPECT_EQ(none.frameAt(false, 3), nullptr);
}

TEST(ZagAnimData, SmallQueries)
{
    ZagAnim a;
    // Without a motion or a model there is nothing to be invalid, so both queries answer true.
    EXPECT_TRUE(a.hasValidMotion());
    EXPECT_TRUE(a.materialsValid(true));
    auto motion = makeMotion({1});
    a.setMotion(motion.get());
    EXPECT_TRUE(a.hasValidMotion());
    EXPECT_TRUE(a.hasMotion());
    ZaScaling scaling;
    a.setScaling(&scaling);
    EXPECT_EQ(a.scaling(), &scaling);
    a.setScaling(nullptr);

    // A broken material of the model, or of a child's model with the recursive flag.
    auto model = makeModel({1});
    auto childModel = makeModel({1});
    ZagAnim child;
    child.setModel(childModel.get());
    a.setModel(model.get());
    a.children.push_back(&child);
    EXPECT_TRUE(a.materialsValid(true));
    auto broken = std::make_unique<ZagMaterial>();
    broken->checkWord = 0;
    childModel->materials.append(broken.get());
    EXPECT_TRUE(a.materialsValid(false));
    EXPECT_FALSE(a.materialsValid(true));
    // The test owns the material, so it is taken out of the model's list before either of them is
    // destroyed.
    childModel->materials.resize(0);
    broken->checkWord = 0x12E2F1ULL;
    // The child is declared after the animation and destroyed before it, so the list must not keep
    // its pointer.
    a.children.clear();
}

TEST(ZagAnimData, FrameOffsetOfAChildFollowsTheParent)
{
    ZagAnim child;
    ZagAnim parent;
    parent.children.push_back(&child);
    child.parent = &parent;
    parent.setCurrentFrame(15);
    // The child's frame is the parent's minus the offset: 15 - 10 = 5.
    child.setFrameOffset(10);
    EXPECT_EQ(child.currentFrame(), 5);
    ZagAnim top;
    top.setFrameOffset(3);   // no parent: the frame stays
    EXPECT_EQ(top.currentFrame(), 0);
    EXPECT_EQ(top.frameOffset, 3);
}
