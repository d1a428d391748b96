// Baking the pose of a frame: the posed vertices become the rest data, exactly what a
// deformation at that frame gives; with the transforms the frame reaches the bodies' own
// transforms too.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZagAnimTreeTestSupport.h"
#include "ZagBodyTestSupport.h"

namespace {

// Body 2 under body 1 under the reference body, with a rigid vertex and one that flexes
// fully toward body 1; the mapping moves body 2 along X by variable 1.
struct Posed
{
    Posed()
    {
        ZagBody* b = model->body(2);
        ZtCoordSystem t;
        t.setTranslation(ZtPoint(0, 1, 0));
        b->setLocalTransform(t);
        ZagVertex* flexing = zagtest::addVertex(*b, 1, 0, 0);
        flexing->addEffect(new ZagVertexFlexEffect(1.0f));
        zagtest::addVertex(*b, 0, 0, 1);
        zagtest::addPolygon(*b, {b->vertices[0], b->vertices[1], zagtest::addVertex(*b, 0, 1, 0)}, nullptr);
        b->rebuildEffectVertices();
        b->storeRestPositions();
        ZaUnlockedBodyMap move(2);
        move.append(1, 1);
        mapping.addBodyMap(move);
        frame[0].value = 2;
    }

    std::unique_ptr<ZagModel> model = zagtree::makeModel({{1, 0}, {2, 1}});
    ZaFixedVarMapping mapping;
    ZaFrame frame = ZaFrame(1, 1);
};

TEST(ZagModelBakePose, ThePosedPositionsBecomeTheRestData)
{
    // What a deformation at the frame gives.
    Posed reference;
    ZaMotion motion;
    motion.appendFrame(reference.frame);
    ZagAnim anim;
    anim.setModel(reference.model.get());
    anim.setMapping(&reference.mapping);
    anim.setMotion(&motion);
    anim.updateBodies(motion.frames[0]);
    const ZagVertex& posed = *reference.model->body(2)->vertices[0];
    ASSERT_GT(std::abs(posed.x - 1.0f), 0.5f);   // the flexing vertex moved

    Posed baked;
    baked.model->bakePose(baked.mapping, baked.frame);
    ZagBody* b = baked.model->body(2);
    b->restoreAllVertices();   // back to the rest data: the pose stays
    for (int i = 0; i < b->vertices.count(); ++i) {
        const ZagVertex& want = *reference.model->body(2)->vertices[i];
        EXPECT_NEAR(b->vertices[i]->x, want.x, 1e-5f) << i;
        EXPECT_NEAR(b->vertices[i]->y, want.y, 1e-5f) << i;
        EXPECT_NEAR(b->vertices[i]->z, want.z, 1e-5f) << i;
    }
    EXPECT_NEAR(b->effectVertices[0].restPosition.x, posed.x, 1e-5f);
    // The transforms stay without the second step.
    EXPECT_FLOAT_EQ(b->localTransformRef().translation().x, 0.0f);
    EXPECT_FLOAT_EQ(b->localTransformRef().translation().y, 1.0f);
}

TEST(ZagModelBakePose, WithTransformsTheFrameMovesTheBody)
{
    Posed baked;
    baked.model->bakePoseAndTransforms(baked.mapping, baked.frame);
    const ZtPoint t = baked.model->body(2)->localTransformRef().translation();
    EXPECT_FLOAT_EQ(t.x, 2.0f);
    EXPECT_FLOAT_EQ(t.y, 1.0f);
    EXPECT_FLOAT_EQ(baked.model->body(1)->localTransformRef().translation().x, 0.0f);
}

} // namespace
