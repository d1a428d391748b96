/*
 * Checks how a drawable hung on an animation, or on one of its bodies, finds that body and
 * computes the transform it is placed with. ZagAnim serves both as the owner and as the drawable
 * that hangs on it. The transform depends on the attached body, the reference body and, in mode 1,
 * the reference body's own motion in the owner's current frame. The expected results are pure
 * rotations, although the bodies' world frames are also moved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ZaBodyCoordSystem.h"
#include "ZagAnim.h"
#include "ZagAnimTestSupport.h"
#include "ZagDrawable.h"

using namespace zagtest;

namespace {

::testing::AssertionResult near(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    // All sixteen elements are compared, so a stray translation fails as surely as a wrong
    // rotation; the first one that is off is reported.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a[r][c] - b[r][c]) > 1e-5f)
                return ::testing::AssertionFailure() << "element " << r << "," << c << ": "
                                                     << a[r][c] << " vs " << b[r][c];
    return ::testing::AssertionSuccess();
}

ZtCoordSystem rotationZ(float angle)
{
    ZtCoordSystem m;
    m.setRotationZ(angle);
    return m;
}

// An animation over bodies 1 and 2 whose world frames are rotated about Z and moved.
struct Scene
{
    Scene() : model(makeModel({1, 2}))
    {
        one = model->body(1);
        two = model->body(2);
        // Turned and moved, so that a body's translation leaking into a result would show.
        one->worldCoordSystem = rotationZ(0.5f);
        one->worldCoordSystem.translate(1, 2, 3);
        two->worldCoordSystem = rotationZ(-0.25f);
        two->worldCoordSystem.translate(4, 0, 0);
        owner.setModel(model.get());
    }
    // Declared before owner and so destroyed after it, as the owner keeps a plain pointer to this
    // model.
    std::unique_ptr<ZagModel> model;
    ZagBody* one;
    ZagBody* two;
    ZagAnim owner;
};

}  // namespace

TEST(ZagDrawable, AttachAndDetach)
{
    Scene s;
    ZagAnim d;
    d.attachToBody(&s.owner, s.two);
    EXPECT_EQ(d.ownerAnim, &s.owner);
    EXPECT_EQ(d.ownerBodyId, 2);
    EXPECT_EQ(d.attachedBody(), s.two);
    // A null body means hanging on the animation as a whole, which is stored as id -1.
    d.attachToBody(&s.owner, nullptr);
    EXPECT_EQ(d.ownerBodyId, -1);
    d.detach();
    EXPECT_EQ(d.ownerAnim, nullptr);
    EXPECT_EQ(d.ownerBodyId, -1);
    EXPECT_EQ(d.attachedBody(), nullptr);
    // An owner without a model, or an id beyond its bodies: no body.
    ZagAnim bare;
    // The fields are set directly to reach states that attachToBody with a real body would not
    // give.
    d.ownerAnim = &bare;
    d.ownerBodyId = 1;
    EXPECT_EQ(d.attachedBody(), nullptr);
    d.ownerAnim = &s.owner;
    d.ownerBodyId = 500;
    EXPECT_EQ(d.attachedBody(), nullptr);
    // Overrides nothing but draw, so the values checked are the base class's own defaults.
    struct Plain : ZagDrawable {
        void draw(bool) override {}
    } plain;
    EXPECT_FALSE(plain.isPickable());
    EXPECT_EQ(plain.orientationMode, 2);
    EXPECT_EQ(plain.ownerBodyId, -1);
}

TEST(ZagDrawable, BodyTransform)
{
    Scene s;
    const ZtCoordSystem identity;
    ZtCoordSystem invOne = rotationZ(-0.5f);
    ZtCoordSystem rotTwo = rotationZ(-0.25f);
    ZtCoordSystem twoThenIntoOne;
    // Both turn about z, so this is one turn by -0.25 - 0.5 = -0.75, whichever factor comes first.
    twoThenIntoOne.setProduct(rotTwo, invOne);

    struct Case {
        const char* what;
        int bodyId;        // -1: the animation as a whole
        int referenceId;   // -1: none
        int mode;
        ZtCoordSystem expected;
    };
    // The rule behind the rows is the reference body's world rotation combined with the inverse of
    // the attached body's, where a missing body counts as no rotation. The same body in both roles
    // cancels to the identity. The owner has no motion here, so there is none to take out.
    const Case cases[] = {
        {"on its reference body, mode 2", 1, 1, 2, identity},
        {"whole, no reference, mode 2", -1, -1, 2, identity},
        {"whole, no reference, mode 1", -1, -1, 1, identity},
        {"whole, no reference, mode 0", -1, -1, 0, identity},
        {"on a body, no reference", 1, -1, 2, invOne},
        {"on a body, no reference, mode 0", 1, -1, 0, invOne},
        {"whole, with a reference", -1, 2, 2, rotTwo},
        {"on a body, another reference", 1, 2, 0, twoThenIntoOne},
        {"on its reference body, mode 0", 1, 1, 0, identity},
    };
    for (const Case& c : cases) {
        ZagAnim d;
        d.attachToBody(&s.owner, c.bodyId < 0 ? nullptr : s.model->body(c.bodyId));
        d.setReferenceBody(c.referenceId < 0 ? nullptr : s.model->body(c.referenceId));
        d.orientationMode = c.mode;
        ZtCoordSystem out;
        // Starts out moved, so that a result merely multiplied onto the old contents would fail.
        out.translate(9, 9, 9);
        d.bodyTransform(out);
        EXPECT_TRUE(near(out, c.expected)) << c.what;
    }
}

TEST(ZagDrawable, BodyTransformTakesOutTheReferenceBodysOwnMotion)
{
    Scene s;
    ZtList<int> dofs;
    dofs.append(6);   // rz
    ZtList<int> vars;   // indexed by DOF code: rz driven by variable 1
    for (int id : {0, 0, 0, 0, 0, 1})
        vars.append(id);
    ZaFixedVarMapping mapping;
    // Body 2 alone gets a map; the end of the test relies on body 1 having none.
    mapping.bodyMaps.append(new ZaUnlockedBodyMap(2, dofs, vars));
    auto motion = makeMotion({1}, 1);
    (*motion->frames[0])[0].value = 30.0f;
    s.owner.setMapping(&mapping);
    s.owner.setMotion(motion.get());
    s.owner.setCurrentFrame(1);

    ZtCoordSystem local;
    ZaLocalCoordSystem(local, *motion->frames[0], **mapping.bodyMaps[0]);
    local.setTranslation(ZtPoint(0, 0, 0));
    // If the motion gave no rotation, the checks below would pass without proving anything.
    ASSERT_FALSE(near(local, ZtCoordSystem()));

    ZagAnim d;
    d.attachToBody(&s.owner, s.two);
    d.setReferenceBody(s.two);
    d.orientationMode = 1;
    ZtCoordSystem out;
    d.bodyTransform(out);
    ZtCoordSystem undone;
    // With body 2 in both roles its world rotation cancels, leaving the inverse of its local
    // rotation; multiplying by that rotation must give the identity.
    undone.setProduct(out, local);
    EXPECT_TRUE(near(undone, ZtCoordSystem()));

    // Hanging as a whole: the reference body's world rotation, its own motion taken out.
    d.attachToBody(&s.owner, nullptr);
    d.bodyTransform(out);
    ZtCoordSystem expected;
    ZtCoordSystem inverseLocal;
    inverseLocal.setOrthogonalInverse(local);
    expected.setProduct(rotationZ(-0.25f), inverseLocal);
    EXPECT_TRUE(near(out, expected));

    // No frame at the current number, or no body map: no correction for the motion.
    s.owner.setCurrentFrame(4);
    d.bodyTransform(out);
    EXPECT_TRUE(near(out, rotationZ(-0.25f)));
    s.owner.setCurrentFrame(1);
    d.setReferenceBody(s.one);
    d.bodyTransform(out);
    EXPECT_TRUE(near(out, rotationZ(0.5f)));
}
