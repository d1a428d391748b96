// The mirrored channel texts: number and rotation texts, the reflection, the rotation
// offset between two frames, and the assembly of the three texts of a pair.
#include "MakeMirrorDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ZtCoordSystem.h"
#include "ZtMatrix3.h"

using namespace MakeMirrorDetails;

namespace {

// Kept in float, as the angles are, so that the conversion happens in the precision the matrices
// use.
const float kDegree = 3.14159265358979f / 180.0f;

// A channel without a text is a null string. Giving it a visible form lets the tables below
// compare "no text" like any other expected value.
std::string textOf(const ZtStr& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

// Takes its angles in the order x, y, z and in degrees, while the axis numbers 3, 2, 1 passed
// along set the order of the turns. The rotation texts list their terms in that same order, Z
// first, so a text can be turned back into a matrix with this helper.
ZtMatrix3 eulerZYX(float xDegrees, float yDegrees, float zDegrees)
{
    ZtMatrix3 m;
    m.setFromEuler(ZtPoint(xDegrees * kDegree, yDegrees * kDegree, zDegrees * kDegree), 3, 2, 1);
    return m;
}

TEST(MakeMirrorNumberText, FourDecimalsAtMostWithoutTrailingZeros)
{
    // The rounding comes before the sign and the zeros are dropped: -0.00004 rounds to zero and
    // prints as "0" without a minus, while 0.00006 rounds up to 0.0001. The values 10, 90 and 100
    // guard the zeros in front of the decimal point, which must survive the trimming.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},        {90.0f, "90"},   {12.34567f, "12.3457"}, {100.0f, "100"},
        {-0.00004f, "0"},     {0.0f, "0"},     {-0.0f, "0"},           {-180.0f, "-180"},
        {0.00006f, "0.0001"}, {-2.25f, "-2.25"}, {10.0f, "10"},        {0.1f, "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, textOf(numberText(c.value))) << c.value;
}

TEST(MakeMirrorRotationText, TermsOfTheZYXAnglesInDegrees)
{
    ZtMatrix3 quarterTurnY;
    quarterTurnY.rotateY(3.14159265358979f / 2.0f);
    // Terms that print as 0 are left out, a single term stands without parentheses, and two or
    // more are joined inside them. When no term is left the text is null, not "0", so callers can
    // tell that there is nothing to add.
    const struct {
        const char* name;
        ZtMatrix3 rotation;
        const char* text;
    } cases[] = {
        {"identity", ZtMatrix3(), "<null>"},
        {"10 about Z, -90 about X", eulerZYX(-90, 0, 10), "(rotZ(10)+rotX(-90))"},
        {"15 about Y", eulerZYX(0, 15, 0), "rotY(15)"},
        {"three axes", eulerZYX(30, -20, 45), "(rotZ(45)+rotY(-20)+rotX(30))"},
        {"a tiny angle prints as 0", eulerZYX(0.00004f, 0, 0), "<null>"},
        {"-180 reads 180", eulerZYX(0, 0, -180), "rotZ(180)"},
        // At exactly 90 degrees the decomposition takes its sum/difference branch, and
        // rounding noise moves the outer angles to 180.
        {"quarter turn about Y", quarterTurnY, "(rotZ(180)+rotY(90)+rotX(180))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, textOf(rotationText(c.rotation))) << c.name;
}

TEST(MakeMirrorRotationText, QuarterTurnTextRecomposesToTheTurn)
{
    ZtMatrix3 turn;
    turn.rotateY(3.14159265358979f / 2.0f);
    // The odd looking text with two half turns is still right. The half turn about Z flips the
    // signs of two rows and the one about X those of two columns, and on the nonzero entries of a
    // quarter turn about Y these flips cancel out.
    const ZtMatrix3 fromText = eulerZYX(180, 90, 180);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(turn[i][j], fromText[i][j], 1e-5) << i << "," << j;
}

TEST(MakeMirrorReflectionMatrix, OnlyTheUnitAxesReflect)
{
    // The last three cases fix what happens with other input: a diagonal, a negative unit axis and
    // a zero axis all give the identity, so such an axis means no reflection at all and not an
    // approximate one.
    const struct {
        ZtPoint axis;
        ZtPoint diagonal;
    } cases[] = {
        {ZtPoint(1, 0, 0), ZtPoint(-1, 1, 1)},  {ZtPoint(0, 1, 0), ZtPoint(1, -1, 1)},
        {ZtPoint(0, 0, 1), ZtPoint(1, 1, -1)},  {ZtPoint(1, 1, 0), ZtPoint(1, 1, 1)},
        {ZtPoint(-1, 0, 0), ZtPoint(1, 1, 1)},  {ZtPoint(0, 0, 0), ZtPoint(1, 1, 1)},
    };
    for (const auto& c : cases) {
        const ZtMatrix3 m = reflectionMatrix(c.axis);
        // Only the diagonal is filled, so it makes no difference whether the three points are
        // taken as rows or as columns. The comparison is exact, since the entries are just 0, 1
        // and -1.
        const ZtMatrix3 expected(ZtPoint(c.diagonal.x, 0, 0), ZtPoint(0, c.diagonal.y, 0),
                                 ZtPoint(0, 0, c.diagonal.z));
        EXPECT_EQ(expected, m) << c.axis.x << " " << c.axis.y << " " << c.axis.z;
    }
}

// S * B * S * inverse(M) in double, the rotation parts only (M a rotation).
void offsetInDouble(const ZtCoordSystem& b, const ZtCoordSystem& m, double out[3][3])
{
    // The diagonal of the reflection S across the X axis. Multiplying by it on both sides flips
    // the entries where exactly one index is 0: entry [0][2] changes its sign, while [0][0] is
    // flipped twice and stays.
    const double s[3] = {-1, 1, 1};
    double sbs[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sbs[i][j] = s[i] * b[i][j] * s[j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                out[i][j] += sbs[i][k] * m[j][k];   // the transpose of M
        }
}

TEST(MakeMirrorRotationOffset, TwinsTurnedTheSameWayAboutY)
{
    // Both twins turned -45 degrees about Y, at mirrored places: the mirrored source is
    // turned +45, so the offset is a quarter turn, with exact zeros.
    ZtCoordSystem source(eulerZYX(0, -45, 0), ZtPoint(5, 30, 1));
    ZtCoordSystem mirror(eulerZYX(0, -45, 0), ZtPoint(-5, 30, 1));
    // The expected turn can be worked out by hand. Mirroring makes the source's -45 a +45, and
    // taking off the twin's -45 gives 45 - (-45) = 90 degrees about Y.
    const ZtMatrix3 offset = mirrorRotationOffset(source, mirror);
    double expected[3][3];
    offsetInDouble(source, mirror, expected);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(expected[i][j], offset[i][j], 1e-6) << i << "," << j;
    // These two are compared exactly because the text depends on it. At 90 degrees a little
    // rounding noise is enough to give the three-term text of the quarter turn case above, which
    // the tolerance check would not notice.
    EXPECT_EQ(0.0f, offset[0][0]);
    EXPECT_EQ(0.0f, offset[2][2]);
    // The zeros on the diagonal would also fit a turn of -90 degrees. The sign of this entry
    // settles the direction.
    EXPECT_NEAR(eulerZYX(0, 90, 0)[0][2], offset[0][2], 1e-6);
    EXPECT_EQ("rotY(90)", textOf(rotationText(offset)));
}

TEST(MakeMirrorRotationOffset, MirrorImagesHaveNoOffset)
{
    // A frame and its mirror image: the source turned +30 about Y, the twin -30, any places.
    ZtCoordSystem source(eulerZYX(0, 30, 0), ZtPoint(4, 2, 0));
    ZtCoordSystem mirror(eulerZYX(0, -30, 0), ZtPoint(-7, 1, 3));
    // The source's +30 mirrors to -30, which is what the twin has, so the difference is the
    // identity and its text is null. The places are deliberately no mirror images, which shows
    // that they do not enter the offset.
    EXPECT_EQ("<null>", textOf(rotationText(mirrorRotationOffset(source, mirror))));
}

struct TextsCase
{
    const char* name;
    MirrorChannels channels;
    Options options;
    const char* pos;
    const char* trans;
    const char* rot;
};

// Without an offset argument the matrix is the identity, whose rotation text is null, so such a
// case gets no offset terms in its expected texts.
MirrorChannels channelsOf(const char* source, bool translations, bool rotations, bool topBody,
                          const ZtMatrix3& offset = ZtMatrix3())
{
    MirrorChannels c;
    c.sourceName = source;
    c.translations = translations;
    c.rotations = rotations;
    c.topBody = topBody;
    c.offset = offset;
    return c;
}

Options optionsOf(bool pos, bool globalZ)
{
    Options o;
    o.pos = pos;
    o.globalZ = globalZ;
    return o;
}

TEST(MakeMirrorExpressionTexts, TextsOfOnePair)
{
    // A quarter turn about Y with exact zeros.
    const ZtMatrix3 quarterY(ZtPoint(0, 0, -1), ZtPoint(0, 1, 0), ZtPoint(1, 0, 0));
    // With -global_z a top body gets rotY(180) in front of the usual mirror, but a pos text gets
    // another mask instead. Both say the same: the point (2,3,4) mirrors to (-2,3,4), the half
    // turn makes that (2,3,-4), and [1,1,-1] gives (2,3,-4) at once. The offset stands in front in
    // trans and rot, and is taken off again at the end in rot alone. With -pos the pos text
    // replaces the trans text and carries no offset.
    const TextsCase cases[] = {
        {"top body, no option", channelsOf("hips", true, true, true), optionsOf(false, false), "<null>",
         "trans=hips.trans*[-1,1,1]", "rot=hips.rot*[1,-1,-1]"},
        {"top body, -global_z", channelsOf("hips", true, true, true), optionsOf(false, true), "<null>",
         "trans=rotY(180)+hips.trans*[-1,1,1]", "rot=rotY(180)+hips.rot*[1,-1,-1]"},
        {"top body, -pos", channelsOf("hips", true, true, true), optionsOf(true, false),
         "pos=hips.pos*[-1,1,1]", "<null>", "rot=hips.rot*[1,-1,-1]"},
        {"offset of 90 about Y", channelsOf("l_arm", true, true, false, quarterY), optionsOf(false, false),
         "<null>", "trans=rotY(90)+l_arm.trans*[-1,1,1]", "rot=rotY(90)+l_arm.rot*[1,-1,-1]-rotY(90)"},
        {"-pos keeps no offset", channelsOf("l_arm", true, true, false, quarterY), optionsOf(true, false),
         "pos=l_arm.pos*[-1,1,1]", "<null>", "rot=rotY(90)+l_arm.rot*[1,-1,-1]-rotY(90)"},
        {"child of a top body, -global_z", channelsOf("l_arm", true, true, false), optionsOf(false, true),
         "<null>", "trans=l_arm.trans*[-1,1,1]", "rot=l_arm.rot*[1,-1,-1]"},
        {"-pos -global_z", channelsOf("hips", true, true, true), optionsOf(true, true),
         "pos=hips.pos*[1,1,-1]", "<null>", "rot=rotY(180)+hips.rot*[1,-1,-1]"},
        {"-global_z prefix and an offset", channelsOf("hips", true, true, true, quarterY), optionsOf(false, true),
         "<null>", "trans=rotY(180)+rotY(90)+hips.trans*[-1,1,1]",
         "rot=rotY(180)+rotY(90)+hips.rot*[1,-1,-1]-rotY(90)"},
        {"rotations only", channelsOf("l_arm", false, true, false), optionsOf(true, false), "<null>", "<null>",
         "rot=l_arm.rot*[1,-1,-1]"},
        {"translations only", channelsOf("root", true, false, true), optionsOf(false, false), "<null>",
         "trans=root.trans*[-1,1,1]", "<null>"},
        {"nothing driven", channelsOf("hips", false, false, true), optionsOf(false, true), "<null>", "<null>",
         "<null>"},
        {"a name the language reads as an operator", channelsOf("l_arm-1", false, true, false),
         optionsOf(false, false), "<null>", "<null>", "rot=l_arm\\-1.rot*[1,-1,-1]"},
        {"a blank and a leading digit", channelsOf("2 arm", true, false, false), optionsOf(false, false),
         "<null>", "trans=\\2\\ arm.trans*[-1,1,1]", "<null>"},
    };
    for (const TextsCase& c : cases) {
        // This form takes the channels and the offset as plain values, so the assembly can be
        // checked without building a model or a mapping.
        const MirrorExpressionTexts texts = mirrorExpressionTexts(c.channels, c.options);
        EXPECT_EQ(c.pos, textOf(texts.pos)) << c.name;
        EXPECT_EQ(c.trans, textOf(texts.trans)) << c.name;
        EXPECT_EQ(c.rot, textOf(texts.rot)) << c.name;
    }
}

}  // namespace
