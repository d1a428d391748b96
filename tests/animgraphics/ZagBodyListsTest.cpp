// Body lists across an animation tree and the slider variables nothing uses.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZagAnimTreeTestSupport.h"
#include "ZagBodyLists.h"
#include "ZagSliderGroup.h"
#include "ZagVertex.h"

using namespace zagtree;

namespace {

// Reduces a list to its body ids in list order, so one comparison checks membership, order and
// duplicates together. The animation half of each pair is dropped and has to be checked
// separately.
std::vector<int> ids(const ZtDArray<ZagAnimBody_t>& pairs)
{
    std::vector<int> out;
    for (int i = 0; i < pairs.count(); ++i)
        out.push_back(pairs[i].body->id());
    return out;
}

ZagAnimBody_t pairOf(ZagAnim* a, ZagBody* b)
{
    ZagAnimBody_t p;
    p.anim = a;
    p.body = b;
    return p;
}

TEST(ZagBodyLists, AllBodiesOfATree)
{
    std::unique_ptr<ZagModel> onlyReference = makeModel({});
    // The entries are body id and parent id: 2 hangs below 1, while 1 and 3 hang directly below
    // body 0.
    std::unique_ptr<ZagModel> bodies = makeModel({{1, 0}, {2, 1}, {3, 0}});
    ZagAnim top, child, empty;
    top.setModel(onlyReference.get());
    child.setModel(bodies.get());
    // This animation has no model and comes before the one with bodies, so the walk has to get
    // past it to find anything.
    top.addChild(&empty);
    top.addChild(&child);

    ZtDArray<ZagAnimBody_t> out;
    ZagAppendAllBodies(out, &top, false);
    // With false the walk stays at top, whose own model adds nothing, so child's three bodies do
    // not show up. The list is still empty for the subtree call further down.
    EXPECT_EQ(out.count(), 0);
    std::unique_ptr<ZtDArray<ZagAnimBody_t>> all = ZagAllBodies(&top, true);
    EXPECT_EQ(ids(*all), (std::vector<int>{1, 2, 3}));
    // A pair names the animation that holds the body's model, not the one where the walk began.
    EXPECT_EQ((*all)[0].anim, &child);

    // The start body belongs to its own subtree: body 1 brings 2 along, and its sibling 3 stays
    // out.
    ZagAppendBodySubtree(out, &child, bodies->body(1));
    EXPECT_EQ(ids(out), (std::vector<int>{1, 2}));
    // Locals are destroyed in reverse order, so both children would go before top while still in
    // its child list. Unlinking them first avoids that.
    top.removeChild(&child);
    top.removeChild(&empty);
}

TEST(ZagBodyLists, ExpandingASelectionNamesEachBodyOnce)
{
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}, {3, 2}, {4, 0}});
    ZagAnim anim;
    anim.setModel(model.get());
    ZtDArray<ZagAnimBody_t> selection, out;
    // The three picks overlap on purpose. Body 2 brings 3, body 1 brings 2 and 3, and 3 is picked
    // directly, so plain appending would give six pairs instead of three.
    selection.append(pairOf(&anim, model->body(2)));
    selection.append(pairOf(&anim, model->body(1)));
    selection.append(pairOf(&anim, model->body(3)));
    ZagExpandToDescendants(out, selection);
    ASSERT_EQ(out.count(), 3);
    std::vector<int> got = ids(out);
    // Sorting leaves the order of the expansion open; the test fixes which bodies appear and how
    // often.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));

    // The output still holds three pairs here. A count of 0 shows that the call replaces the
    // contents, even for an empty selection, unlike the two append functions.
    ZagExpandToDescendants(out, ZtDArray<ZagAnimBody_t>());
    EXPECT_EQ(out.count(), 0);
}

TEST(ZagBodyLists, GroupingByAnimationKeepsTheOrderMet)
{
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 0}, {3, 0}});
    ZagAnim anims[2];
    ZtDArray<ZagAnimBody_t> pairs;
    // The second animation is named first, so groups ordered by first appearance would come out
    // the other way round. Elements of one array have increasing addresses, which makes pointer
    // order predictable here.
    pairs.append(pairOf(&anims[1], model->body(3)));
    pairs.append(pairOf(&anims[0], model->body(2)));
    pairs.append(pairOf(&anims[1], model->body(1)));
    // The two lists run in parallel: entry i of lists holds the bodies of entry i of groupAnims.
    ZtList<ZagAnim*> groupAnims;
    ZtList<ZtDArray<ZagBody*>*> lists;
    ZagGroupBodiesByAnimation(groupAnims, lists, pairs);
    ASSERT_EQ(groupAnims.count(), 2);
    ASSERT_EQ(lists.count(), 2);
    EXPECT_EQ(*groupAnims[0], &anims[0]);   // pointer order
    EXPECT_EQ(*groupAnims[1], &anims[1]);
    ASSERT_EQ((*lists[0])->count(), 1);
    EXPECT_EQ((**lists[0])[0], model->body(2));
    ASSERT_EQ((*lists[1])->count(), 2);
    // Inside a group the order of the input pairs is kept: body 3 was met before body 1. The
    // double dereference goes from list element to array pointer to array.
    EXPECT_EQ((**lists[1])[0], model->body(3));
    EXPECT_EQ((**lists[1])[1], model->body(1));
    // The grouping allocates one array per animation and leaves them to the caller to delete.
    for (ZtDArray<ZagBody*>* list : lists)
        delete list;
}

// Mapping sliders "g"/"a" -> 2, "g"/"b" -> 3, "g"/"c" -> 4, "h"/"d" -> 9 of 4 variables;
// body 1 is moved by variable 1 (and by 3 where a case says so); the model group "g" with
// sliders a, b, c drives blend effects on body 1's vertices as each case lists them.
struct IdleSliders : ::testing::Test
{
    IdleSliders()
    {
        ZaMappingSliderGroup g;
        g.name = "g";
        g.sliders = {{ZtStr("a"), 2}, {ZtStr("b"), 3}, {ZtStr("c"), 4}};
        ZaMappingSliderGroup h;
        // The model has no group called "h", so this entry exists in the mapping alone.
        h.name = "h";
        h.sliders = {{ZtStr("d"), 9}};
        mapping.sliderGroups = {g, h};
        group = new ZagSliderGroup();
        group->name = "g";
        group->sliderNames.append(ZtStr("a"));
        group->sliderNames.append(ZtStr("b"));
        group->sliderNames.append(ZtStr("c"));
        // The values are sized by hand to match the three names, as the two arrays are filled
        // independently.
        group->sliderValues.resize(3, 0.0f);
        model->sliderGroups.append(group);
        // The fixture's animation gets a model but no mapping; the case table builds its own
        // animations with one.
        anim.setModel(model.get());
    }
    // Gives body 1 one more vertex with a blend effect per listed slider index. Without the group
    // the effects keep their index but point at no group.
    ZagVertex* addVertex(std::initializer_list<int> blendSliders, bool withGroup = true)
    {
        ZagVertex* v = new ZagVertex();
        for (int index : blendSliders) {
            ZagVertexBlendEffect* e = new ZagVertexBlendEffect();
            e->sliderIndex = index;
            e->sliderGroup = withGroup ? group : nullptr;
            v->effects.append(e);
        }
        model->body(1)->vertices.append(v);
        return v;
    }
    std::vector<int> idle()
    {
        ZtDArray<int> out;
        ZagUnusedSliderVariables(out, &anim);
        return std::vector<int>(out.items(), out.items() + out.count());
    }
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}});
    ZagSliderGroup* group = nullptr;   // owned by the model
    ZaFixedVarMapping mapping;
    // Declared last and therefore destroyed first, while the model and the mapping it may refer to
    // still exist.
    ZagAnim anim;
};

TEST_F(IdleSliders, BodyMapsAndBlendEffectsUseSliderVariables)
{
    // In the case {0, 2}, indices 0 and 2 name sliders a and c, which map to variables 2 and 4.
    // Variable 1 belongs to the body map, so 3 is what remains.
    struct Case
    {
        std::vector<int> blends;
        bool withGroup;
        bool bodyMapUsesThree;
        std::vector<int> idle;
    } cases[] = {
        {{}, true, false, {2, 3, 4}},
        {{0, 2}, true, false, {3}},
        {{0, 1, 2}, true, false, {}},
        {{1}, false, false, {2, 3, 4}},   // a blend effect without group counts for nothing
        {{}, true, true, {2, 4}},
        {{7}, true, false, {2, 3, 4}},    // an index the group does not have
    };
    for (const Case& c : cases) {
        // A new animation and a copy of the mapping for each case keep a body map added in one
        // round out of the next. The model is shared, so its vertices have to be replaced by hand
        // below.
        ZagAnim fresh;
        ZaFixedVarMapping m(mapping);
        ZaUnlockedBodyMap moves(1);
        moves.append(1, 1);
        // The second argument is the variable: with it, 3 leaves the idle list although no blend
        // effect uses slider b.
        if (c.bodyMapUsesThree)
            moves.append(2, 3);
        m.addBodyMap(moves);
        m.setNumSysVars(4);   // slider 9 lies outside and is left out
        // The array holds plain pointers, so the old vertices are deleted before it is emptied.
        // Leaving them listed would give the body dangling pointers.
        for (int i = 0; i < model->body(1)->vertices.count(); ++i)
            delete model->body(1)->vertices[i];
        model->body(1)->vertices.resize(0);
        ZagVertex* v = new ZagVertex();
        for (int index : c.blends) {
            ZagVertexBlendEffect* e = new ZagVertexBlendEffect();
            e->sliderIndex = index;
            e->sliderGroup = c.withGroup ? group : nullptr;
            v->effects.append(e);
        }
        model->body(1)->vertices.append(v);
        fresh.setModel(model.get());
        fresh.setMapping(&m);
        ZtDArray<int> out;
        ZagUnusedSliderVariables(out, &fresh);
        EXPECT_EQ(std::vector<int>(out.items(), out.items() + out.count()), c.idle);
    }
}

TEST_F(IdleSliders, NothingWithoutAMapping)
{
    // Slider a is in use here, but without a mapping there are no variables to report, so the
    // answer is an empty list and not an error.
    addVertex({0});
    EXPECT_EQ(idle(), std::vector<int>{});
}

TEST(UsedSlidersVisitor, CollectsBlendEffectsWithAGroup)
{
    ZagSliderGroup group;
    ZagVertex v;
    ZagVertexBlendEffect* a = new ZagVertexBlendEffect();
    a->sliderGroup = &group;
    a->sliderIndex = 2;
    v.effects.append(a);
    // Relies on a default-constructed effect having a null group; the visitor passes over it.
    v.effects.append(new ZagVertexBlendEffect());   // no group
    UsedSlidersVisitor::SliderSet used;
    UsedSlidersVisitor visitor(&used);
    visitor.visit(v);
    // A vertex without effects adds nothing, and the size of 1 afterwards shows that a later visit
    // does not clear what earlier ones collected.
    ZagVertex plain;
    visitor.visit(plain);
    ASSERT_EQ(used.size(), 1u);
    // An entry pairs the group with the slider index, so equal indices in different groups can be
    // told apart.
    EXPECT_EQ(used.begin()->first, &group);
    EXPECT_EQ(used.begin()->second, 2);
}

}  // namespace
