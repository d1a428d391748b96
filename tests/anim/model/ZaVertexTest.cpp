/*
 * Exercises a single vertex with its list of attached effects: its text form, merging on read,
 * copying, editing and transforming, plus two helpers that work on vertex arrays. Text goes
 * through write and read, and the outcome is judged by the effect list and by the messages in the
 * shared global status, which is cleared around each test. Effects are heap objects handed to the
 * vertex with addEffect and told apart by their type number, which has to be known before a cast
 * to the concrete class.
 */
#include "ZaVertex.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"
#include "ZaMaterial.h"
#include "ZtCoordSystem.h"

namespace {

class ZaVertexTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

// Fixed notation is set here because the vertex writer is tested with the format its caller gives
// the stream.
std::string written(const ZaVertex& v)
{
    std::ostringstream out;
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(6);
    v.write(out);
    return out.str();
}

// merged, when given, receives the number of effect entries that were folded into an earlier one.
ZaVertex readVertex(const std::string& text, int* merged = nullptr)
{
    std::istringstream in(text);
    ZaVertex v;
    v.read(in, merged);
    return v;
}

TEST_F(ZaVertexTest, VertexWithoutEffectsIsItsPositionAndTheEndMark)
{
    ZaVertex v(1.5f, -2.0f, 0.25f);
    EXPECT_EQ("1.500000   -2.000000   0.250000   -1\n", written(v));
    ZaVertex back = readVertex(written(v));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    // The cast compares the position alone, through the point base class.
    EXPECT_EQ(ZtPoint(1.5f, -2.0f, 0.25f), static_cast<ZtPoint&>(back));
    EXPECT_EQ(0, back.effects.count());
}

// The id in the text differs from the type in memory for two effects: morph is type 0 but written
// as 1, bulge is type 1 but written as 0. Flex2 is 3 in both. Using the type number directly as
// the record id would read each of the two back as the other.
TEST_F(ZaVertexTest, MorphAndBulgeCrossTheirIdsAndReadBackIntoTheirOwnClass)
{
    ZaVertex v;
    ZaVertexMorphL1V2Effect* morph = new ZaVertexMorphL1V2Effect;
    morph->op.set(1, 2, 3);
    morph->vn = 4;
    morph->lv = 0.5f;
    morph->uv = 0.25f;
    ZaVertexBulgeEffect* bulge = new ZaVertexBulgeEffect;
    bulge->bo.set(1, 1, 1);
    bulge->bc.set(2, 2, 2);
    bulge->br = 3;
    bulge->vn = 5;
    bulge->fv = 0.75f;
    v.addEffect(morph);
    v.addEffect(bulge);
    v.addEffect(new ZaVertexFlex2Effect(0.5f, 9));

    const std::string text = written(v);
    // The position is followed by the effects in list order, each as its id and values, and a
    // final -1. Morph and bulge entries end their line, while flex2 stays on it.
    EXPECT_EQ("0.000000   0.000000   0.000000   "
              "1 1.000000   2.000000   3.000000   4   0.500000   0.250000\n "
              "0 1.000000   1.000000   1.000000   2.000000   2.000000   2.000000   3.000000   5   0.750000\n "
              "3 0.500000 9 -1\n",
              text);

    ZaVertex back = readVertex(text);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    ASSERT_EQ(3, back.effects.count());
    // The type is asserted before the static_cast, since casting to the wrong effect class would
    // be undefined behaviour.
    ASSERT_EQ(0, back.effects[0]->type);
    const ZaVertexMorphL1V2Effect* m = static_cast<const ZaVertexMorphL1V2Effect*>(back.effects[0]);
    EXPECT_EQ(ZtPoint(1, 2, 3), m->op);
    EXPECT_EQ(4, m->vn);
    EXPECT_EQ(0.25f, m->uv);
    ASSERT_EQ(1, back.effects[1]->type);
    const ZaVertexBulgeEffect* b = static_cast<const ZaVertexBulgeEffect*>(back.effects[1]);
    EXPECT_EQ(ZtPoint(2, 2, 2), b->bc);
    EXPECT_EQ(5, b->vn);
    EXPECT_EQ(0.75f, b->fv);
    ASSERT_EQ(3, back.effects[2]->type);
    EXPECT_EQ(9, static_cast<const ZaVertexFlex2Effect*>(back.effects[2])->bodyId);
}

TEST_F(ZaVertexTest, FlexEntriesMergeOnReadAndFlex2OnlyForTheSameBody)
{
    int merged = 0;
    // The two flex entries become one of 0.25 + 0.5 = 0.75. The flex2 entries for body 4 become
    // one of 0.1 + 0.2 = 0.3, and the one for body 5 stays apart. Five entries thus shrink to
    // three, with two merges counted.
    ZaVertex v = readVertex("0 0 0  2 0.25  2 0.5  3 0.1 4  3 0.2 4  3 0.3 5  -1", &merged);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(2, merged);
    ASSERT_EQ(3, v.effects.count());
    // 0.25, 0.5 and their sum are exact in binary, so plain equality holds here; 0.1 + 0.2 below
    // needs the tolerant comparison.
    EXPECT_EQ(0.75f, static_cast<ZaVertexFlexEffect*>(v.effects[0])->weight);
    const ZaVertexFlex2Effect* a = static_cast<ZaVertexFlex2Effect*>(v.effects[1]);
    const ZaVertexFlex2Effect* b = static_cast<ZaVertexFlex2Effect*>(v.effects[2]);
    EXPECT_EQ(4, a->bodyId);
    EXPECT_FLOAT_EQ(0.3f, a->weight);
    EXPECT_EQ(5, b->bodyId);
    EXPECT_TRUE(v.hasDistinctFlex2Bodies());
}

TEST_F(ZaVertexTest, BrokenVertexRecordsStopWithTheirMessages)
{
    // Three numbers for the position, then an effect id and its values. In "1 2 3 0 1 2 3 4" the 0
    // selects bulge, 1 2 3 fill bo, and bc runs out after 4. Messages are listed newest first, so
    // the effect's general message precedes the detail.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"1 2", {"E: Unable to read x,y and z."}},
        {"1 2 3", {"E: Unable to read effect type."}},
        {"1 2 3 7 -1", {"E: Unknown vertex effect type - 7."}},
        {"1 2 3 2 x", {"E: Unable to read flex effect.", "E: Unable to read weight for flex effect."}},
        {"1 2 3 3 0.5", {"E: Unable to read flex2 effect.", "E: Unable to read body ID for flex2 effect."}},
        {"1 2 3 3 q", {"E: Unable to read flex2 effect.", "E: Unable to read weight for flex2 effect."}},
        {"1 2 3 1 1 2", {"E: Unable to read morph effect.", "E: Unable to read op x,y,z coords for morph effect."}},
        {"1 2 3 1 1 2 3 4 5", {"E: Unable to read morph effect.", "E: Unable to read vn, lv and uv for morph effect."}},
        {"1 2 3 0 1 2 3 4", {"E: Unable to read bulge effect.", "E: Unable to read bc x,y,z coords for bulge effect."}},
        {"1 2 3 0 1 2 3 4 5 6 7", {"E: Unable to read bulge effect.", "E: Unable to read br, vn and fv for bulge effect."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStatus();
        readVertex(c.text);
        EXPECT_EQ(c.messages, taggedMessageTexts());
    }
}

TEST_F(ZaVertexTest, BlendEffectsAreLeftOutWithOneWarningPerWrite)
{
    ZaVertex v(1, 2, 3);
    v.addEffect(new ZaVertexFlexEffect(0.5f));
    v.addEffect(new ZaVertexBlendEffect);
    v.addEffect(new ZaVertexBlendEffect);
    const std::string text = written(v);
    // The flex entry survives, and the blend effects leave no trace in the text, so it stays
    // readable.
    EXPECT_EQ("1.000000   2.000000   3.000000   2 0.500000 -1\n", text);
    ASSERT_EQ(1u, taggedMessageTexts().size());
    EXPECT_EQ(0u, taggedMessageTexts()[0].find("W: 2 blend vertex effect(s) left out"));

    // Inside a scope the writes only count; the scope's owner warns once.
    clearStatus();
    {
        // While the scope is open, dropped effects are added up across writes: two writes of two
        // blend effects make 4.
        ZaBlendEffectScope scope;
        written(v);
        written(v);
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
        EXPECT_EQ(4, scope.dropped());
        scope.report();
    }
    // Checked after the scope has closed, so neither report nor the end of the scope may add a
    // second warning.
    ASSERT_EQ(1u, taggedMessageTexts().size());
    EXPECT_EQ(0u, taggedMessageTexts()[0].find("W: 4 blend vertex effect(s) left out"));

    clearStatus();
    ZaVertex back = readVertex(text);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    // Blend effects do not survive a round trip; what comes back is the flex effect alone.
    EXPECT_EQ(1, back.effects.count());
}

TEST_F(ZaVertexTest, CopiesCloneTheEffects)
{
    ZaVertex v(1, 2, 3);
    ZaVertexBlendEffect* blend = new ZaVertexBlendEffect;
    blend->sliderGroup = "face";
    blend->sliderName = "smile";
    blend->vector.set(1, 0, 0);
    v.addEffect(blend);
    ZaVertex copy(v);
    ASSERT_EQ(1, copy.effects.count());
    // Distinct pointers are needed because each vertex holds its own effects; a shared one would
    // let an edit show up in both.
    EXPECT_NE(v.effects[0], copy.effects[0]);
    EXPECT_EQ(ZtStr("smile"), static_cast<ZaVertexBlendEffect*>(copy.effects[0])->sliderName);
    ZaVertex other;
    // The target already has an effect, so assignment must replace its list and not append to it:
    // one effect remains, of type 4, the blend.
    other.addEffect(new ZaVertexFlexEffect(1));
    other = v;
    ASSERT_EQ(1, other.effects.count());
    EXPECT_EQ(4, other.effects[0]->type);
}

TEST_F(ZaVertexTest, EffectEditing)
{
    ZaVertex v;
    ZaVertexFlex2Effect* a = new ZaVertexFlex2Effect(0.75f, 2);
    ZaVertexFlex2Effect* b = new ZaVertexFlex2Effect(0.75f, 3);
    ZaVertexFlexEffect* f = new ZaVertexFlexEffect(0.5f);
    v.addEffect(a);
    v.addEffect(b);
    v.addEffect(f);

    ZtList<int> bodies;
    // The list starts with body 3, so collecting from bodies 2 and 3 adds just 2. Collecting
    // extends the caller's list without repeating an id.
    bodies.append(3);
    v.collectFlex2Bodies(bodies);
    ASSERT_EQ(2, bodies.count());
    EXPECT_EQ(2, *bodies[1]);

    v.normalizeFlex2Weights();   // sum 1.5: each becomes 0.5
    EXPECT_FLOAT_EQ(0.5f, a->weight);
    EXPECT_FLOAT_EQ(0.5f, b->weight);
    // The plain flex weight takes no part in the flex2 sum and is not scaled.
    EXPECT_EQ(0.5f, f->weight);
    v.normalizeFlex2Weights();   // sum exactly 1: unchanged
    EXPECT_FLOAT_EQ(0.5f, a->weight);

    // Both flex2 effects now name body 3. Unlike reading, renaming does not merge them, so the
    // vertex still has three effects.
    v.renameFlex2Body(2, 3);
    EXPECT_FALSE(v.hasDistinctFlex2Bodies());

    // The order of effects is not kept: a, b, f becomes f, b.
    v.removeEffect(a);   // the last entry takes its place
    ASSERT_EQ(2, v.effects.count());
    EXPECT_EQ(f, v.effects[0]);
    EXPECT_EQ(b, v.effects[1]);
    // Removing an effect that is not in the list changes nothing.
    v.removeEffect(a);
    EXPECT_EQ(2, v.effects.count());
    // removeEffect takes the effect out of the list without deleting it, so the caller has to free
    // it.
    delete a;

    ZtCoordSystem m;
    // Row 3 of the matrix holds the translation, so x goes from 1 to 11.
    m.m[3][0] = 10;
    v.set(1, 2, 3);
    v.transform(m);
    EXPECT_EQ(ZtPoint(11, 2, 3), static_cast<ZtPoint&>(v));
    // Clearing drops the effects and also resets the position.
    v.clear();
    EXPECT_EQ(0, v.effects.count());
    EXPECT_EQ(0.0f, v.x);
}

TEST_F(ZaVertexTest, DropRepeatedVertices)
{
    // Both neighbouring repeats and a last vertex equal to the first are removed. A lone vertex is
    // removed too, so callers must be ready for an empty array. Three equal vertices in a row lose
    // just one here, while the polygon reader reduces such a run to a single vertex.
    struct Case {
        std::vector<float> in;    // x of each vertex (y = z = 0)
        std::vector<float> out;
        bool removed;
    } cases[] = {
        {{}, {}, false},
        {{1}, {}, true},
        {{1, 2, 3}, {1, 2, 3}, false},
        {{1, 2, 3, 1}, {1, 2, 3}, true},
        {{1, 1, 1, 2}, {1, 1, 2}, true},   // the vertex that moved in is not compared again
        {{1, 2, 2, 3}, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        ZtDArray<ZaVertex> v;
        ZtDArray<ZaTextureCoords> coords;
        for (size_t i = 0; i < c.in.size(); ++i) {
            v.append(ZaVertex(c.in[i], 0, 0));
            // The coordinate's s repeats the vertex's x, so the final loop notices if the two
            // arrays drop entries at different places.
            coords.append(ZaTextureCoords(c.in[i], static_cast<float>(i)));
        }
        EXPECT_EQ(c.removed, ZaDropRepeatedVertices(v, &coords));
        ASSERT_EQ(static_cast<int>(c.out.size()), v.count());
        // The lengths must agree before the loop below indexes both arrays with one counter.
        ASSERT_EQ(v.count(), coords.count());
        for (int i = 0; i < v.count(); ++i) {
            EXPECT_EQ(c.out[static_cast<size_t>(i)], v[i].x);
            EXPECT_EQ(v[i].x, coords[i].s);
        }
    }
}

TEST_F(ZaVertexTest, ArrayNormalFollowsTheWinding)
{
    ZtDArray<ZaVertex> v;
    v.append(ZaVertex(0, 0, 0));
    v.append(ZaVertex(1, 0, 0));
    v.append(ZaVertex(1, 1, 0));
    // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1), so a counter-clockwise outline
    // seen from +z faces +z. Reversing the vertex order would flip the sign.
    EXPECT_EQ(ZtPoint(0, 0, 1), ZaVertexArrayNormal(v));
}

}  // namespace
