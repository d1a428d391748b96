// Mirror body pairs of an in-memory model and mapping, the mirror error of the rest pose
// and its report lines, and the texts of pairs of real bodies.
#include "MakeMirrorDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ZaCharacterMap.h"
#include "ZaMapping.h"
#include "ZaModelData.h"
#include "ZaUnlockedBodyMap.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtStatus.h"

using namespace MakeMirrorDetails;

namespace {

const float kDegree = 3.14159265358979f / 180.0f;

std::string textOf(const ZtStr& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

TEST(MakeMirrorBodyName, SidePrefixesSwap)
{
    // One side prefix is swapped per name: "l_r_x" becomes "r_r_x" and the inner "r_" stays. The
    // prefix may also follow "chr_", it needs its underscore ("lf" stays as it is), and capital
    // letters do not count. A name without a prefix comes back unchanged, which is why such bodies
    // are paired with themselves.
    const struct {
        const char* name;
        const char* mirror;
    } cases[] = {
        {"l_arm", "r_arm"},           {"r_arm", "l_arm"},           {"lf_toe", "rf_toe"},
        {"rf_toe", "lf_toe"},         {"lm_finger", "rm_finger"},   {"rb_brow", "lb_brow"},
        {"rw_wrist", "lw_wrist"},     {"lw_wrist", "rw_wrist"},     {"chr_l_hand", "chr_r_hand"},
        {"chr_r_hand", "chr_l_hand"}, {"hips", "hips"},             {"L_arm", "L_arm"},
        {"l_", "r_"},                 {"", ""},                     {"l_r_x", "r_r_x"},
        {"lf", "lf"},                 {"rb_l_x", "lb_l_x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mirror, textOf(mirrorBodyName(ZtStr(c.name)))) << c.name;
}

// One body of a test model. The parent is given by name, with "GLOBAL" for a body that hangs
// directly below the reference body, and the translation is relative to that parent.
struct BodyEntry
{
    const char* name;
    int id;
    const char* parent;
    ZtPoint translation;
    float yDegrees;   // the body's turn about Y
};

// A body map of the body id: translations and rotations driven as asked.
void mapBody(ZaMapping& mapping, int id, bool translations, bool rotations)
{
    // The map is handed to the mapping below and is not deleted here.
    ZaUnlockedBodyMap* map = new ZaUnlockedBodyMap(id);
    // Channels 1 to 3 are the translations and 4 to 6 the rotations.
    for (int dof = 1; dof <= 6; ++dof) {
        const bool driven = dof <= 3 ? translations : rotations;
        // A nonzero number marks a channel as driven and 0 marks it as not driven. With id * 6 +
        // dof no two bodies share a number: body 1 gets 7 to 12 and body 2 gets 13 to 18. Body 0
        // gets 1 to 6, so it can be driven as well.
        map->append(dof, driven ? id * 6 + dof : 0);
    }
    map->normalize();
    ASSERT_TRUE(mapping.adoptBodyMap(map));
}

// Builds the model the way a file would fill it, through model data. The global status must be
// clear before the call, since the last line takes any message found there as a failure of the
// build. A failed assertion in this helper leaves just the helper, so the calling test goes on.
void buildModel(ZagModel& model, const std::vector<BodyEntry>& entries)
{
    ZaModelData data;
    for (const BodyEntry& e : entries) {
        ZaMDBody b;
        b.name = e.name;
        b.id.set(e.id);
        b.parentName = e.parent;
        b.coordinateSystem.translation = e.translation;
        // The rotation is held as three angles in radians, and the entry sets the one about Y.
        b.coordinateSystem.rotation = ZtPoint(0, e.yDegrees * kDegree, 0);
        data.addBody(b);
    }
    model.setFromModelData(data);
    ASSERT_EQ(nullptr, ZtGlobalStatus().latest());
}

// Gives an empty text when there is no status, so a case that expects success can be compared with
// "" like the ones that expect a message.
std::string latestMessage()
{
    const ZtStatus* latest = ZtGlobalStatus().latest();
    return latest ? latest->message().chars() : "";
}

// The status is shared by the whole program, so it is cleared on both sides of a test. A message
// left over from an earlier test would make buildModel fail, and one left behind here could
// disturb the next.
struct MirrorModel : public ::testing::Test
{
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }

    void build(const std::vector<BodyEntry>& entries) { buildModel(model, entries); }

    // The skeleton: root above the reference body, hips below it, knees below them.
    void buildLegs(const char* lhip, const char* rhip, const char* lknee, const char* rknee,
                   const char* root = "root")
    {
        // Translations add up along the chain of parents: the left knee rests at (4, 36 - 2 - 16,
        // 0) = (4, 18, 0) and the right one at (-4, 18, 0). The two sides are exact mirror images,
        // so any error in a test comes from how the names pair up.
        build({{root, 1, "GLOBAL", ZtPoint(0, 36, 0), 0},
               {lhip, 2, root, ZtPoint(4, -2, 0), 0},
               {rhip, 3, root, ZtPoint(-4, -2, 0), 0},
               {lknee, 4, lhip, ZtPoint(0, -16, 0), 0},
               {rknee, 5, rhip, ZtPoint(0, -16, 0), 0}});
        for (int id = 1; id <= 5; ++id)
            mapBody(mapping, id, true, true);
    }

    std::vector<std::string> pairNames(const ZtDArray<MirrorBodyPair>& pairs)
    {
        std::vector<std::string> names;
        for (int i = 0; i < pairs.count(); ++i)
            names.push_back(textOf(pairs[i].body->name()) + "-" + textOf(pairs[i].mirrorBody->name()));
        return names;
    }

    // The pairs' warnings, then the report of their error.
    std::string report(ZtDArray<MirrorBodyPair>* pairsOut = nullptr)
    {
        // The search writes its warnings to the same stream as the report, and it has to run first
        // because the error is computed from the pairs it returns. This is why the expected texts
        // begin with the warning lines.
        std::ostringstream out;
        const ZtDArray<MirrorBodyPair> pairs = findMirrorBodyPairs(model, mapping, out);
        printMirrorError(out, computeMirrorError(pairs), pairs);
        if (pairsOut)
            *pairsOut = pairs;
        return out.str();
    }

    ZagModel model;
    ZaMapping mapping;
};

TEST_F(MirrorModel, MirroredLegsPairAcrossAndHaveNoError)
{
    buildLegs("l_hip", "r_hip", "l_knee", "r_knee");
    ZtDArray<MirrorBodyPair> pairs;
    EXPECT_EQ("x_mirror_error: 0\nworst error is 0\n", report(&pairs));
    // Each side appears once as the source and once as the twin, because the motion has to be
    // carried across in both directions. The body in the middle is its own twin.
    EXPECT_EQ((std::vector<std::string>{"root-root", "l_hip-r_hip", "r_hip-l_hip", "l_knee-r_knee",
                                        "r_knee-l_knee"}),
              pairNames(pairs));
    // Pointers are compared here: the pair refers to the very body of the model with id 3, which
    // is r_hip.
    EXPECT_EQ(model.body(3), pairs[1].mirrorBody);
}

TEST_F(MirrorModel, BodiesWithoutSidePrefixesPairWithThemselves)
{
    buildLegs("lhip", "rhip", "lknee", "rknee");
    ZtDArray<MirrorBodyPair> pairs;
    // A leg body at x = 4 mirrors to -4 and is then 8 away from itself, a square of 64. Four of
    // these among five pairs give a mean of 256 / 5 = 51.2, whose root is 7.15542. All four are
    // equally bad, and the first one is named.
    EXPECT_EQ("x_mirror_error: 7.15542\nworst error is 8\n  lhip -> lhip\n", report(&pairs));
    EXPECT_EQ((std::vector<std::string>{"root-root", "lhip-lhip", "rhip-rhip", "lknee-lknee", "rknee-rknee"}),
              pairNames(pairs));
}

TEST_F(MirrorModel, AMissingTwinIsAWarningLineAndNoPair)
{
    buildLegs("l_hip", "r_hip", "l_knee", "rknee");
    ZtDArray<MirrorBodyPair> pairs;
    // l_knee forms no pair and so does not count in the mean either. What remains is rknee against
    // itself, 64 over four pairs, which gives 16 and a root of 4.
    EXPECT_EQ("WARNING: Could not find mirror body for body l_knee\n"
              "x_mirror_error: 4\nworst error is 8\n  rknee -> rknee\n",
              report(&pairs));
    EXPECT_EQ((std::vector<std::string>{"root-root", "l_hip-r_hip", "r_hip-l_hip", "rknee-rknee"}),
              pairNames(pairs));
    // The warning goes to the stream alone. It must not leave a status behind, since a missing
    // twin does not make the operation fail.
    EXPECT_EQ(nullptr, ZtGlobalStatus().latest());
}

TEST_F(MirrorModel, OnlyMappedBodiesTakePart)
{
    // Bodies 4 and 9 mapped: the by-id count (10) bounds the ids, not the list's (2). The
    // unmapped l_x has no twin and no warning.
    std::vector<BodyEntry> entries;
    const char* names[] = {"a", "b", "l_x", "d", "e", "f", "g", "h", "l_y"};
    for (int id = 1; id <= 9; ++id)
        entries.push_back({names[id - 1], id, "GLOBAL", ZtPoint(), 0});
    // The twin r_y has no body map of its own and is still found for l_y. Being mapped is asked of
    // the source body, not of its twin.
    entries.push_back({"r_y", 10, "GLOBAL", ZtPoint(), 0});
    build(entries);
    mapBody(mapping, 4, true, false);
    mapBody(mapping, 9, false, true);
    ZtDArray<MirrorBodyPair> pairs;
    EXPECT_EQ("x_mirror_error: 0\nworst error is 0\n", report(&pairs));
    EXPECT_EQ((std::vector<std::string>{"d-d", "l_y-r_y"}), pairNames(pairs));
}

TEST_F(MirrorModel, ATwinNamedTwiceIsTheFirstInSlotOrder)
{
    // The second r_arm sits in a lower slot than the first one read.
    build({{"l_arm", 1, "GLOBAL", ZtPoint(1, 0, 0), 0},
           {"r_arm", 5, "GLOBAL", ZtPoint(-1, 0, 0), 0},
           {"r_arm", 3, "GLOBAL", ZtPoint(-2, 0, 0), 0}});
    mapBody(mapping, 1, true, true);
    ZtDArray<MirrorBodyPair> pairs;
    // The error shows which of the two was taken. l_arm mirrors to x = -1, so the body in slot 3
    // at x = -2 is 1 away, while the one in slot 5 would have given 0.
    EXPECT_EQ("x_mirror_error: 1\nworst error is 1\n  l_arm -> r_arm\n", report(&pairs));
    ASSERT_EQ(1, pairs.count());
    EXPECT_EQ(model.body(3), pairs[0].mirrorBody);
}

TEST_F(MirrorModel, NoPairsGiveZeroesAndNoWorstPair)
{
    buildLegs("l_hip", "r_hip", "l_knee", "r_knee");
    ZaMapping empty;
    std::ostringstream out;
    const ZtDArray<MirrorBodyPair> pairs = findMirrorBodyPairs(model, empty, out);
    EXPECT_EQ(0, pairs.count());
    // With no pairs there is nothing to divide by, and the mean must come out as 0 rather than as
    // NaN. The worst pair stays unset, so the report ends without a line of names.
    const MirrorError error = computeMirrorError(pairs);
    EXPECT_FALSE(error.worstPair.has_value());
    printMirrorError(out, error, pairs);
    EXPECT_EQ("x_mirror_error: 0\nworst error is 0\n", out.str());
}

TEST_F(MirrorModel, OriginsAreRestPositionsWithTheScales)
{
    buildLegs("l_hip", "r_hip", "l_knee", "r_knee");
    const ZtPoint knee = bodyOrigin(*model.body(4));
    EXPECT_EQ(4.0f, knee.x);
    EXPECT_EQ(18.0f, knee.y);
    EXPECT_EQ(0.0f, knee.z);
    // A scale on the root scales what hangs below it.
    model.body(1)->scaleFactor = 2.0f;
    // The scale of the root applies to what lies below it and not to its own place: x is 4 * 2 = 8
    // and y is 36 + 2 * (-2 - 16) = 0. The position follows a scale that is set after the model
    // was built.
    const ZtPoint scaled = bodyOrigin(*model.body(4));
    EXPECT_FLOAT_EQ(8.0f, scaled.x);
    EXPECT_FLOAT_EQ(0.0f, scaled.y);
}

// A NaN or an infinity in a rest position, a distance or their sum is an error naming it.
// The root stands far down, so that a hip further down lies beyond the float range.
TEST_F(MirrorModel, NonFiniteMirrorErrorsAreErrors)
{
    // Each hip stands at x = 7e18 and mirrors to -7e18, so the distance to its twin is 1.4e19 and
    // the square about 1.96e38. That fits below the float limit of about 3.4e38, while the sum of
    // the two pairs, about 3.9e38, does not.
    const float half = 7.0e18f;   // a squared distance of about 2e38: finite, but two overflow
    // Each case breaks a later step than the one before. A NaN is there from the start, the right
    // hip overflows when -3e38 is added to the root's -3e38, the third case has finite places 6e38
    // apart, and the last one fails in the sum. The finite case shows that the distant root is no
    // error in itself.
    const struct {
        const char* name;
        ZtPoint left;
        ZtPoint right;
        const char* message;
    } cases[] = {
        {"finite", ZtPoint(4, -2, 0), ZtPoint(-4, -2, 0), ""},
        {"nan", ZtPoint(NAN, -2, 0), ZtPoint(-4, -2, 0),
         "Unable to compute the mirror error: the rest position of body \"l_hip\" holds nan."},
        {"infinite twin", ZtPoint(4, -2, 0), ZtPoint(-4, -3e38f, 0),
         "Unable to compute the mirror error: the rest position of body \"r_hip\" holds -inf."},
        {"distance", ZtPoint(3e38f, -2, 0), ZtPoint(3e38f, -2, 0),
         "Unable to compute the mirror error: the squared distance of body \"l_hip\" from body \"r_hip\" is "
         "inf."},
        {"sum", ZtPoint(half, -2, 0), ZtPoint(half, -2, 0),
         "Unable to compute the mirror error: the squared distances add up to inf."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case and before the model is built: buildModel fails on a message left
        // by the case before, and the final comparison must see the message of this case.
        ZtGlobalStatus().clear();
        ZagModel legs;
        buildModel(legs, {{"root", 1, "GLOBAL", ZtPoint(0, -3e38f, 0), 0},
                          {"l_hip", 2, "root", c.left, 0},
                          {"r_hip", 3, "root", c.right, 0}});
        ZaMapping legsMapping;
        for (int id = 1; id <= 3; ++id)
            mapBody(legsMapping, id, true, true);
        std::ostringstream out;
        const ZtDArray<MirrorBodyPair> pairs = findMirrorBodyPairs(legs, legsMapping, out);
        // Finding the pairs works by name and does not look at the positions, so all three exist
        // even when a position is not finite. The check that follows is the step that has to
        // refuse them.
        ASSERT_EQ(3, pairs.count());
        EXPECT_EQ(c.message[0] == '\0', checkMirrorError(computeMirrorError(pairs), pairs));
        EXPECT_EQ(c.message, latestMessage());
    }
}

// A rotation offset that is not finite fails the pass where a text would hold its terms:
// in the rotation text, and in the translation text unless -pos replaces it.
TEST_F(MirrorModel, NonFiniteRotationOffsetsAreErrors)
{
    build({{"root", 1, "GLOBAL", ZtPoint(0, 36, 0), 0}});
    // The root's own scale leaves its own place alone, so the mirror error stays finite and the
    // offset is what fails.
    model.body(1)->scaleFactor = 1e30f;   // squared in the offset: beyond the float range
    // The offset matters only where a text would hold it. A pos text has no offset terms and a
    // body that drives nothing has no text at all, so the last two cases succeed with the same
    // infinite offset.
    const struct {
        const char* name;
        bool translations;
        bool rotations;
        bool pos;
        bool built;
    } cases[] = {
        {"rotations", false, true, false, false},
        {"translations", true, false, false, false},
        {"positions", true, false, true, true},
        {"neither", false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZtGlobalStatus().clear();
        ZaMapping rootMapping;
        mapBody(rootMapping, 1, c.translations, c.rotations);
        std::ostringstream out;
        const ZtDArray<MirrorBodyPair> pairs = findMirrorBodyPairs(model, rootMapping, out);
        ASSERT_EQ(1, pairs.count());
        // Passing this check first makes sure that a failure further down comes from the rotation
        // offset and not from the positions.
        ASSERT_TRUE(checkMirrorError(computeMirrorError(pairs), pairs));
        Options options;
        options.pos = c.pos;
        ZaCharacterMap map;
        EXPECT_EQ(c.built, addMirrorMotionPass(map, pairs, rootMapping, options));
        EXPECT_EQ(c.built ? "" : "Unable to build the mirror expressions of body \"root\": its rotation offset to "
                                 "body \"root\" holds inf.",
                  latestMessage());
    }
}

TEST(MakeMirrorError, WorstPairAndMean)
{
    typedef std::pair<ZtPoint, ZtPoint> P;
    // The error of a pair is the distance from the mirrored first point to the second, kept
    // squared, and the mean is the root of the averaged squares. In the third case the squares are
    // 0, 4 and 4: the root of 8/3, with index 1 because an equal value does not replace the first.
    // In the last they are 4 and 9, so the root of 6.5. A pair with no error leaves the worst pair
    // unset.
    const struct {
        const char* name;
        std::vector<P> positions;
        float mean;
        int worstPair;   // -1: none
        float worstSquared;
    } cases[] = {
        {"none", {}, 0, -1, 0},
        {"mirrored", {P(ZtPoint(3, 1, 2), ZtPoint(-3, 1, 2))}, 0, -1, 0},
        {"equal maxima, the first wins",
         {P(ZtPoint(0, 0, 0), ZtPoint(0, 0, 0)), P(ZtPoint(1, 0, 0), ZtPoint(1, 0, 0)),
          P(ZtPoint(0, 0, 0), ZtPoint(0, 0, 2))},
         std::sqrt(8.0f / 3.0f), 1, 4},
        {"a larger one later", {P(ZtPoint(1, 0, 0), ZtPoint(1, 0, 0)), P(ZtPoint(0, 3, 0), ZtPoint(0, 0, 0))},
         std::sqrt(6.5f), 1, 9},
    };
    for (const auto& c : cases) {
        ZtDArray<P> positions;
        for (const P& p : c.positions)
            positions.append(p);
        const MirrorError error = computeMirrorError(positions);
        EXPECT_FLOAT_EQ(c.mean, error.meanError) << c.name;
        EXPECT_EQ(c.worstPair, error.worstPair.value_or(-1)) << c.name;
        EXPECT_FLOAT_EQ(c.worstSquared, error.worstSquaredError) << c.name;
    }
}

TEST(MakeMirrorError, ReportUsesSixSignificantDigitsWhateverTheStreamHeld)
{
    MirrorError error;
    error.meanError = 7.155417f;
    error.worstSquaredError = 2.0f;
    std::ostringstream out;
    // A stream in fixed format with 14 digits would print 7.155417 with a long tail. The report
    // has to set its own format instead of relying on what the caller left in the stream.
    out.precision(14);
    out.setf(std::ios::fixed, std::ios::floatfield);
    printMirrorError(out, error, ZtDArray<MirrorBodyPair>());
    // The worst error is stored as a square and printed as its root, so 2 reads 1.41421. No pair
    // is set as the worst, so the empty array is not indexed and no line of names follows.
    EXPECT_EQ("x_mirror_error: 7.15542\nworst error is 1.41421\n", out.str());
}

// Arms turned -45 degrees about Y below a top body; hips and arms mapped as the case asks.
struct MirrorArms : public MirrorModel
{
    void SetUp() override
    {
        // The base class clears the status, and this must come before the build, which takes any
        // message as its own failure.
        MirrorModel::SetUp();
        build({{"hips", 1, "GLOBAL", ZtPoint(0, 36, 0), 0},
               {"l_arm", 2, "hips", ZtPoint(5, 10, 0), -45},
               {"r_arm", 3, "hips", ZtPoint(-5, 10, 0), -45},
               {"l_leg", 4, "hips", ZtPoint(3, -2, 0), 0},
               {"r_leg", 5, "hips", ZtPoint(-3, -2, 0), 0}});
        mapBody(mapping, 1, true, true);
        mapBody(mapping, 2, true, true);
        mapBody(mapping, 3, true, true);
        mapBody(mapping, 4, true, true);
        mapBody(mapping, 5, false, true);   // r_leg drives no translation
    }

    // Takes body ids and returns the three texts in the order pos, trans, rot. The bodies' form of
    // the function is used here, so the driven channels, the top body flag and the offset come
    // from the model and the mapping instead of being given.
    std::vector<std::string> texts(int source, int mirror, bool pos, bool globalZ)
    {
        Options options;
        options.pos = pos;
        options.globalZ = globalZ;
        const MirrorExpressionTexts t =
            mirrorExpressionTexts(*model.body(source), *model.body(mirror), mapping, options);
        return {textOf(t.pos), textOf(t.trans), textOf(t.rot)};
    }
};

TEST_F(MirrorArms, TextsOfBodyPairs)
{
    typedef std::vector<std::string> T;
    EXPECT_EQ((T{"<null>", "trans=hips.trans*[-1,1,1]", "rot=hips.rot*[1,-1,-1]"}), texts(1, 1, false, false));
    EXPECT_EQ((T{"<null>", "trans=rotY(180)+hips.trans*[-1,1,1]", "rot=rotY(180)+hips.rot*[1,-1,-1]"}),
              texts(1, 1, false, true));
    EXPECT_EQ((T{"pos=hips.pos*[1,1,-1]", "<null>", "rot=rotY(180)+hips.rot*[1,-1,-1]"}), texts(1, 1, true, true));
    // Both arms turned -45 about Y: the mirrored source is turned +45, a quarter turn away.
    EXPECT_EQ((T{"<null>", "trans=rotY(90)+l_arm.trans*[-1,1,1]", "rot=rotY(90)+l_arm.rot*[1,-1,-1]-rotY(90)"}),
              texts(2, 3, false, false));
    // Below a top body -global_z adds no prefix.
    EXPECT_EQ((T{"<null>", "trans=rotY(90)+r_arm.trans*[-1,1,1]", "rot=rotY(90)+r_arm.rot*[1,-1,-1]-rotY(90)"}),
              texts(3, 2, false, true));
    // One of the two drives no translation: no position or translation text.
    EXPECT_EQ((T{"<null>", "<null>", "rot=l_leg.rot*[1,-1,-1]"}), texts(4, 5, false, false));
    // A translation or position text needs the channels of both bodies, so the missing ones of
    // r_leg count whether it is the twin or the source. Asking for -pos does not bring a pos text
    // back.
    EXPECT_EQ((T{"<null>", "<null>", "rot=r_leg.rot*[1,-1,-1]"}), texts(5, 4, true, false));
}

TEST_F(MirrorArms, DrivenChannelsFollowTheBodyMapAtTheId)
{
    EXPECT_TRUE(drivesTranslation(*model.body(4), mapping));
    EXPECT_FALSE(drivesTranslation(*model.body(5), mapping));
    EXPECT_TRUE(drivesRotation(*model.body(5), mapping));
    // The reference body has no body map.
    EXPECT_FALSE(drivesTranslation(*model.body(0), mapping));
    EXPECT_FALSE(drivesRotation(*model.body(0), mapping));
}

TEST_F(MirrorArms, ABodyWithoutParentGetsNoPrefix)
{
    // Body 0 has no map after SetUp, so without this line it would drive nothing and have no texts
    // to look at.
    mapBody(mapping, 0, true, true);
    // -global_z is on, yet no rotY(180) appears. The prefix belongs to bodies directly below the
    // reference body, and the reference body itself has no parent to be compared with.
    EXPECT_EQ((std::vector<std::string>{"<null>", "trans=ReferenceSystemZero.trans*[-1,1,1]",
                                        "rot=ReferenceSystemZero.rot*[1,-1,-1]"}),
              texts(0, 0, false, true));
}

}  // namespace
