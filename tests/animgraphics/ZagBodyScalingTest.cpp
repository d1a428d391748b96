// The scaling operations of one drawable body: the inverse record, the origin offset,
// vertices and children's offsets scaled and unscaled, flexing vertices.
#include "ZagBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ZaScaling.h"
#include "ZagBodyTestSupport.h"

namespace {

using zagtest::at;
using zagtest::expectNear;

ZtCoordSystem translated(ZtPoint t)
{
    ZtCoordSystem m;
    m.setTranslation(t);
    return m;
}

// Rows (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1).
ZtMatrix3 turnAboutZ(float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    ZtMatrix3 r;
    // Points are row vectors here, so (1, 0, 0) goes to row 0: a positive angle turns x toward y.
    r[0] = ZtPoint(std::cos(a), std::sin(a), 0);
    r[1] = ZtPoint(-std::sin(a), std::cos(a), 0);
    r[2] = ZtPoint(0, 0, 1);
    return r;
}

// The defaults give a scaling about the identity axes with no offset. The child list stays empty,
// so a test that wants children scaled has to append their ids.
ZaBodyScaling scalingOf(ZtPoint factors, ZtMatrix3 rotation = ZtMatrix3(), ZtPoint correction = ZtPoint())
{
    ZaBodyScaling s;
    s.bodyId = 1;
    s.rotation = rotation;
    s.scaling = factors;
    s.correction = correction;
    return s;
}

// Body 1 with child body 2 at (1, 0, 0); body array indexed by id, slot 0 empty.
struct ParentAndChild : public ::testing::Test
{
    // Parent and child are linked in both directions by separate calls, and the rest frames are
    // computed last because they depend on the links and both local transforms. The child's rest
    // origin becomes (1, 0, 0) + (0, 3, 0) = (1, 3, 0).
    void SetUp() override
    {
        parent.setId(1);
        parent.setLocalTransform(translated(ZtPoint(0, 3, 0)));
        child.setId(2);
        child.setLocalTransform(translated(ZtPoint(1, 0, 0)));
        child.setParent(&parent);
        parent.children.append(&child);
        parent.updateRestCoordSystem();
        // The empty slot keeps index and id equal, so the ids in a scaling's child list can be
        // used directly as indices.
        bodies.append(nullptr);
        bodies.append(&parent);
        bodies.append(&child);
    }

    ZagBody parent;
    ZagBody child;
    ZtDArray<ZagBody*> bodies;
};

} // namespace

TEST(ZagBodyScaling, InverseRecord)
{
    ZagBody body;
    body.setLocalTransform(translated(ZtPoint(4, 5, 6)));
    // The three factors cover the inversion: 2 becomes 0.5, 0.5 becomes 2, and 0, which has no
    // reciprocal, becomes 1 and leaves that axis alone.
    ZaBodyScaling s = scalingOf(ZtPoint(2, 0, 0.5f), turnAboutZ(30), ZtPoint(9, 9, 9));
    s.bodyId = 7;
    s.weightedBodyId = 3;
    s.childBodies.append(8);
    s.childBodies.append(9);
    ZaBodyScaling out;
    // A leftover id in the output shows that the child list is replaced; appending would give
    // three entries.
    out.childBodies.append(42);
    body.inverseScaling(s, out);
    EXPECT_EQ(out.bodyId, 7);
    EXPECT_EQ(out.weightedBodyId, 3);
    ASSERT_EQ(out.childBodies.count(), 2);
    EXPECT_EQ(out.childBodies[0], 8);
    EXPECT_EQ(out.childBodies[1], 9);
    // The rotation is copied as it is. Undoing R^T S R takes R^T S^-1 R, so inverting the factors
    // is enough.
    EXPECT_TRUE(out.rotation == s.rotation);
    expectNear(out.scaling, ZtPoint(0.5f, 1, 2), "inverted, 0 gives 1");
    // The record's own correction (9, 9, 9) is not carried over. The inverse takes the body's
    // translation at the time of the call, so it has to be made while the body is still at the
    // place to return to.
    expectNear(out.correction, ZtPoint(4, 5, 6), "the current translation");
}

TEST_F(ParentAndChild, SetOffsetThenRestoreOffset)
{
    // The correction replaces the translation and is not added to it: (1, 0, 0) becomes (0, 0, 7),
    // not (1, 0, 7). The old value goes to savedOffset, which restoreOffset reads.
    child.setOffset(scalingOf(ZtPoint(1, 1, 1), ZtMatrix3(), ZtPoint(0, 0, 7)));
    expectNear(child.savedOffset, ZtPoint(1, 0, 0), "saved");
    expectNear(child.localTransformRef().translation(), ZtPoint(0, 0, 7), "local");
    expectNear(child.drawTransform.translation(), ZtPoint(0, 0, 7), "draw");
    // The rest frame is recomputed from the parent: (0, 0, 7) + (0, 3, 0).
    expectNear(child.restCoordSystem.translation(), ZtPoint(0, 3, 7), "rest frame follows");
    child.restoreOffset();
    expectNear(child.localTransformRef().translation(), ZtPoint(1, 0, 0), "local back");
    expectNear(child.drawTransform.translation(), ZtPoint(1, 0, 0), "draw back");
    // Moving the offset may change the translation but has to leave the homogeneous element at 1,
    // or later products would be scaled.
    EXPECT_EQ(child.localTransformRef()[3][3], 1.0f);
    EXPECT_EQ(child.drawTransform[3][3], 1.0f);
}

// Factors 2 about the identity axes: the body's vertices and the child's offset double,
// and so does every child vertex, seen from the child's moved origin.
TEST_F(ParentAndChild, UniformFactorsDoubleVerticesAndChildOffsets)
{
    ZagVertex* own = zagtest::addVertex(parent, 1, 2, 3);
    ZagVertex* atChildOrigin = zagtest::addVertex(child, 0, 0, 0);
    ZagVertex* inChild = zagtest::addVertex(child, 1, -1, 2);
    ZaBodyScaling s = scalingOf(ZtPoint(2, 2, 2));
    // Children are named by id and looked up in bodies; the record's list decides which are scaled
    // along.
    s.childBodies.append(2);
    parent.scaleVerticesAndChildren(s, bodies);
    expectNear(at(*own), ZtPoint(2, 4, 6), "own vertex");
    expectNear(child.localTransformRef().translation(), ZtPoint(2, 0, 0), "child offset");
    expectNear(child.drawTransform.translation(), ZtPoint(2, 0, 0), "child draw offset");
    // The parent's own translation is not scaled, so the child's rest origin is (2, 0, 0) + (0, 3,
    // 0).
    expectNear(child.restCoordSystem.translation(), ZtPoint(2, 3, 0), "child rest frame");
    expectNear(at(*atChildOrigin), ZtPoint(0, 0, 0), "the child's origin vertex stays on it");
    // In the parent's frame the vertex is at (2, -1, 2) and doubles to (4, -2, 4). Taking away the
    // child's new origin (2, 0, 0) leaves (2, -2, 4).
    expectNear(at(*inChild), ZtPoint(2, -2, 4), "child vertex doubled");
}

// Vertices scale along the rotation's rows (R^T S R), children's offsets along its
// columns (R S R^T): with a 30 degree turn the two axes differ.
TEST_F(ParentAndChild, VerticesAndOffsetsUseTheRotationInOppositeOrders)
{
    const ZtMatrix3 r = turnAboutZ(30);
    const ZtPoint row0 = r[0];
    // For 30 degrees row 0 is about (0.87, 0.5, 0) and column 0 about (0.87, -0.5, 0). A vector
    // along the wrong one would be bent as well as stretched.
    const ZtPoint column0(r[0][0], r[1][0], r[2][0]);
    ZagVertex* own = zagtest::addVertex(parent, row0.x, row0.y, row0.z);
    child.setLocalTransform(translated(column0));
    // The fixture computed the rest frame for the old offset, so it has to be brought up to date
    // after the change.
    child.updateRestCoordSystem();
    // With the factor on the first axis alone, a clean tripling proves that the vector lies
    // exactly on the axis in use.
    ZaBodyScaling s = scalingOf(ZtPoint(3, 1, 1), r);
    s.childBodies.append(2);
    parent.scaleVerticesAndChildren(s, bodies);
    expectNear(at(*own), 3 * row0, "vertex along row 0");
    expectNear(child.localTransformRef().translation(), 3 * column0, "offset along column 0");
}

TEST_F(ParentAndChild, UnscalingReversesVerticesOffsetsAndChildVertices)
{
    ZagVertex* own = zagtest::addVertex(parent, 1, 2, 3);
    ZagVertex* inChild = zagtest::addVertex(child, 1, -1, 2);
    // Unequal factors on turned axes make the reversal depend on the right order of rotation and
    // scaling; equal factors would hide a mix-up.
    ZaBodyScaling s = scalingOf(ZtPoint(2, 0.5f, 3), turnAboutZ(30));
    s.childBodies.append(2);
    s.childBodies.append(3);   // beyond the array: skipped
    parent.scaleVerticesAndChildren(s, bodies);
    // Unscaling takes the record that was used for scaling and inverts the factors itself, so the
    // caller must not pass an already inverted one.
    parent.unscaleVerticesAndChildren(s, bodies);
    expectNear(at(*own), ZtPoint(1, 2, 3), "own vertex");
    expectNear(child.localTransformRef().translation(), ZtPoint(1, 0, 0), "child offset");
    expectNear(child.restCoordSystem.translation(), ZtPoint(1, 3, 0), "child rest frame");
    expectNear(at(*inChild), ZtPoint(1, -1, 2), "child vertex");
}

// A flex vertex of the child at (1, 0, 0) is at (2, 0, 0) in the parent's frame; the
// parent doubling puts it at (4, 0, 0), which is (3, 0, 0) from the child's origin.
TEST_F(ParentAndChild, EffectVerticesBlendTowardTheParentsScaling)
{
    ZagVertex* flex = zagtest::addVertex(child, 1, 0, 0);
    flex->addEffect(new ZagVertexFlexEffect(0.5f));
    ZagVertex* flex2 = zagtest::addVertex(child, 1, 0, 0);
    flex2->addEffect(new ZagVertexFlex2Effect(1.0f, 1));
    // Collects the vertices that carry effects along with their rest data, so it has to run after
    // the effects are added and before the effect vertices are scaled.
    child.rebuildEffectVertices();

    // The correction is the child's origin in the parent's frame. It is added before the parent's
    // scaling and taken off afterwards: (1 + 1) * 2 - 1 = 3.
    const ZaBodyScaling own = scalingOf(ZtPoint(1, 1, 1), ZtMatrix3(), ZtPoint(1, 0, 0));
    const ZaBodyScaling parentScaling = scalingOf(ZtPoint(2, 2, 2));
    testing::internal::CaptureStderr();
    child.scaleEffectVerticesBetween(own, parentScaling);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Flex2 scaling not implemented!\n");
    // Weight 0.5 lies midway between the child's own result (1, 0, 0) and the parent's (3, 0, 0).
    expectNear(at(*flex), ZtPoint(2, 0, 0), "half-way to (3, 0, 0)");
    expectNear(at(*flex2), ZtPoint(1, 0, 0), "flex2 only scaled with its body");

    // Unscaling with the same records inverts the factors and reads savedOffset.
    child.savedOffset = ZtPoint(1, 0, 0);
    // This path may print the flex2 message as well. It is captured to keep the test output quiet,
    // and reading the capture below ends it.
    testing::internal::CaptureStderr();
    child.unscaleEffectVertices(own, parentScaling);
    testing::internal::GetCapturedStderr();
    // The blend starts from the stored rest position (1, 0, 0), not from the current (2, 0, 0),
    // because this call pair does not store new rest data. The parent's inverse gives (1 + 1) *
    // 0.5 - 1 = 0, and half-way from 1 to 0 is 0.5.
    expectNear(at(*flex), ZtPoint(0.5f, 0, 0), "half-way to (0, 0, 0)");
}

TEST_F(ParentAndChild, ApplyAndRemoveAScaling)
{
    ZagVertex* own = zagtest::addVertex(parent, 1, 2, 3);
    ZagVertex* flex = zagtest::addVertex(parent, 1, 0, 0);
    flex->addEffect(new ZagVertexFlexEffect(0.5f));
    parent.rebuildEffectVertices();
    ZagVertex* inChild = zagtest::addVertex(child, 1, -1, 2);
    // The correction is twice the parent's own offset (0, 3, 0), as if the parent had been scaled
    // along with a body above it.
    ZaBodyScaling s = scalingOf(ZtPoint(2, 2, 2), ZtMatrix3(), ZtPoint(0, 6, 0));
    s.childBodies.append(2);

    parent.applyScaling(s, bodies);
    expectNear(at(*own), ZtPoint(2, 4, 6), "own vertex");
    expectNear(at(*flex), ZtPoint(2, 0, 0), "flex vertex scaled with its body");
    // Applying a scaling also moves the rest data, so later blends start from the scaled place.
    // Scaling the effect vertices directly does not do this.
    expectNear(parent.effectVertices[0].restPosition, ZtPoint(2, 0, 0), "rest data stored");
    expectNear(parent.localTransformRef().translation(), ZtPoint(0, 6, 0), "offset set");
    expectNear(parent.savedOffset, ZtPoint(0, 3, 0), "offset saved");
    expectNear(child.localTransformRef().translation(), ZtPoint(2, 0, 0), "child offset");

    // Removal gets the same record. Factors are inverted, and the offset comes back from
    // savedOffset, which applyScaling filled; a removal without a preceding apply would have
    // nothing valid to restore.
    parent.removeScaling(s, bodies);
    expectNear(at(*own), ZtPoint(1, 2, 3), "own vertex back");
    expectNear(at(*flex), ZtPoint(1, 0, 0), "flex vertex back");
    expectNear(parent.localTransformRef().translation(), ZtPoint(0, 3, 0), "offset back");
    expectNear(parent.drawTransform.translation(), ZtPoint(0, 3, 0), "draw offset back");
    expectNear(child.localTransformRef().translation(), ZtPoint(1, 0, 0), "child offset back");
    expectNear(at(*inChild), ZtPoint(1, -1, 2), "child vertex back");
}

// With the parent's scaling, flex vertices blend toward it; removing with the same
// records returns them.
TEST_F(ParentAndChild, ApplyAndRemoveWithTheParentsScaling)
{
    ZagVertex* flex = zagtest::addVertex(child, 1, 0, 0);
    flex->addEffect(new ZagVertexFlexEffect(0.5f));
    child.rebuildEffectVertices();
    // The correction equals the child's present offset, so the body stays where it is and any
    // movement of the vertex comes from the blend.
    ZaBodyScaling s = scalingOf(ZtPoint(1, 1, 1), ZtMatrix3(), ZtPoint(1, 0, 0));
    s.bodyId = 2;
    const ZaBodyScaling parentScaling = scalingOf(ZtPoint(2, 2, 2));
    child.applyScalingWithParent(s, bodies, parentScaling);
    expectNear(at(*flex), ZtPoint(2, 0, 0), "half-way toward the parent's scaling");
    expectNear(child.effectVertices[0].restPosition, ZtPoint(2, 0, 0), "rest data stored");
    child.removeScalingWithParent(s, bodies, parentScaling);
    // The rest position is now (2, 0, 0), so the parent's inverse gives (2 + 1) * 0.5 - 1 = 0.5,
    // and half-way between 2 and 0.5 is 1.25. A blend between two scalings is not undone by
    // blending with their inverses.
    expectNear(at(*flex), ZtPoint(1.25f, 0, 0), "blended back from the scaled rest place, not exactly undone");
}
