/*
 * Checks the text records of lights and lighting models and the attribute lists both carry. Most
 * tests fill an object, write it and read the text into a second object; others feed short or
 * wrong records and look at the message left in the global status, which the fixture clears around
 * each test. The numbers in the records are not the kinds stored in the objects: attenuation is
 * kind 5 but record number 202, and ambient is kind 1 but record number 2.
 */
#include "ZaLight.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"

namespace {

class ZaLightTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

std::string written(const ZaLight& light)
{
    std::ostringstream out;
    light.write(out);
    return out.str();
}

// Seven attributes go in and five come back: a light's record has no entry for specular or
// attenuation, so write() passes over them without a message. The entries follow the order of
// adding, and a 0 ends the list.
TEST_F(ZaLightTest, WritesOnlyTheKindsTheRecordHoldsAndReadsThemBack)
{
    ZaLight light;
    light.id = 3;
    light.on = true;
    light.addAttribute(ZaLightDiffuseAttr(1.0f, 0.0f, 0.5f));
    light.addAttribute(ZaLightSpecularAttr(0.2f, 0.2f, 0.2f));
    light.addAttribute(ZaLightAttenuationAttr(1.0f, 0.5f, 0.25f));
    light.addAttribute(ZaLightPosAttr(1, 2, 3, 1));
    light.addAttribute(ZaLightSpotDirectionAttr(0, 0, -1));
    light.addAttribute(ZaLightSpotLightAttr(10, 30));
    light.addAttribute(ZaLightAmbientAttr(0.1f, 0.2f, 0.3f));

    const std::string text = written(light);
    EXPECT_EQ("I   3   1\n"
              "101   1.000000   0.000000   0.500000\n"
              "102   1.000000   2.000000   3.000000   1.000000\n"
              "103   0.000000   0.000000   -1.000000\n"
              "104   10.000000   30.000000\n"
              "2   0.100000   0.200000   0.300000\n"
              "0\n",
              text);

    std::istringstream in(text.substr(1));
    ZaLight back;
    back.read(in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(3, back.id);
    EXPECT_TRUE(back.on);
    EXPECT_EQ(5, back.attributes.count());
    ASSERT_NE(nullptr, back.diffuseAttr());
    EXPECT_EQ(1.0f, back.diffuseAttr()->red);
    EXPECT_EQ(0.0f, back.diffuseAttr()->green);
    EXPECT_EQ(0.5f, back.diffuseAttr()->blue);
    EXPECT_EQ(nullptr, back.specularAttr());
    EXPECT_EQ(nullptr, back.attenuationAttr());
    ASSERT_NE(nullptr, back.spotLightAttr());
    EXPECT_EQ(30.0f, back.spotLightAttr()->cutoff);
}

// The exponent is limited to 0 to 128 with both ends allowed: 200 becomes 128 and -5 becomes 0,
// each with one warning, while 128 and 0 pass silently. Clipping does not end the read, so the
// cutoff of 30 after it still arrives.
TEST_F(ZaLightTest, SpotExponentOutsideItsRangeIsClippedWithAWarningNamingTheLight)
{
    struct Case {
        const char* exponent;
        float expected;
        bool warns;
    } cases[] = {{"200", 128.0f, true}, {"-5", 0.0f, true}, {"128", 128.0f, false}, {"0", 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exponent);
        clearStatus();
        std::istringstream in(std::string("7 1\n104 ") + c.exponent + " 30\n0\n");
        ZaLight light;
        light.read(in);
        ASSERT_NE(nullptr, light.spotLightAttr());
        EXPECT_EQ(c.expected, light.spotLightAttr()->exponent);
        EXPECT_EQ(30.0f, light.spotLightAttr()->cutoff);
        if (c.warns) {
            const std::vector<std::string> m = taggedMessageTexts();
            ASSERT_EQ(1u, m.size());
            // Position 0 ties the match to the start of the text. The id 7 comes from the record
            // itself, which is possible because it is read before the attributes.
            EXPECT_EQ(0u, m[0].find("W: Warning while reading light id 7.\nSpot light exponent ("));
            EXPECT_NE(std::string::npos, m[0].find("Value clipped to"));
        } else {
            EXPECT_FALSE(ZtGlobalStatus().hasMessages());
        }
    }
}

TEST_F(ZaLightTest, BrokenRecordsStopWithTheirMessage)
{
    // Each text breaks off or goes wrong one step later than the header before it, so the message
    // shows how far the read got. In "1 2" the id is fine but 2 is no on/off value; in "1 1 5 1 2
    // 3 0" the number 5 names no light attribute.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x", "Unable to read light id."},
        {"1 2", "Unable to read light on/off status."},
        {"1 1 ", "Unable to read light attribute status."},
        {"1 1 5 1 2 3 0", "Invalid light attribute."},
        {"1 1 2 1 2", "Unable to read light ambient attribute."},
        {"1 1 101 1", "Unable to read light color attribute."},
        {"1 1 102 1 2 3", "Unable to read light position attribute."},
        {"1 1 103 1 2", "Unable to read light spot direction attribute."},
        {"1 1 104 1", "Unable to read light spot light attribute."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStatus();
        std::istringstream in(c.text);
        ZaLight light;
        light.read(in);
        EXPECT_EQ(c.message, newestMessage());
        EXPECT_TRUE(ZtLastStatusIsError());
    }
}

// A lighting model stores three kinds: local viewer, attenuation and ambient. The diffuse
// attribute added below is left out of the text, so four go in and three come back.
TEST_F(ZaLightTest, LightingModelRecordRoundTripAndErrors)
{
    ZaLightingModel model;
    model.id = 2;
    model.on = true;
    model.addAttribute(ZaLightLocalViewerAttr(1.0f));
    model.addAttribute(ZaLightAttenuationAttr(1.0f, 0.5f, 0.25f));
    model.addAttribute(ZaLightAmbientAttr(0.1f, 0.2f, 0.3f));
    model.addAttribute(ZaLightDiffuseAttr(1, 1, 1));   // not part of the record
    std::ostringstream out;
    model.write(out);
    EXPECT_EQ("G   2   1\n201   1.000000\n202   1.000000   0.500000\n2   0.100000   0.200000   0.300000\n0\n",
              out.str());

    std::istringstream in(out.str().substr(1));
    ZaLightingModel back;
    back.read(in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    ASSERT_EQ(3, back.attributes.count());
    const ZaLightAttenuationAttr* a = static_cast<const ZaLightAttenuationAttr*>(*back.attributes[1]);
    EXPECT_EQ(5, a->kind);
    EXPECT_EQ(0.5f, a->linear);
    // Entry 202 holds just the constant and linear terms, so the 0.25 set above is lost and reads
    // back as 0.
    EXPECT_EQ(0.0f, a->quadratic);
    ASSERT_NE(nullptr, back.ambientAttr());
    EXPECT_EQ(0.3f, back.ambientAttr()->blue);

    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x", "Unable to read lighting model id."},
        {"1 7", "Unable to read lighting model on/off status."},
        {"1 0 y", "Unable to read lighting model attribute type."},
        {"1 0 5 0", "Unknown lighting model attribute type 5."},
        {"1 0 2 1", "Unable to read lighting model ambient attribute."},
        {"1 0 201", "Unable to read lighting model local viewer attribute."},
        {"1 0 202 1", "Unable to read lighting model attenuation attribute."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStatus();
        std::istringstream bad(c.text);
        ZaLightingModel m;
        m.read(bad);
        EXPECT_EQ(c.message, newestMessage());
    }
}

// The two classes filter at different moments. A light refuses a local viewer when it is added, so
// the count stays at 7, but it accepts attenuation and drops that in the copy, which leaves 6.
// castsShadows is not copied either, unlike id, on and positionFixed.
TEST_F(ZaLightTest, CopiesDropTheKindsTheirClassDoesNotCarry)
{
    ZaLight light;
    light.id = 4;
    light.on = true;
    light.positionFixed = true;
    light.castsShadows = true;
    light.addSpotLightAttributes();   // position, direction, spot, ambient, diffuse, specular, attenuation
    ZaLightingModel lm;
    lm.addAttribute(ZaLightLocalViewerAttr(1));   // a light takes no local viewer
    light.addAttribute(*static_cast<Za_LightAttr*>(*lm.attributes[0]));
    EXPECT_EQ(7, light.attributes.count());

    ZaLight copy(light);
    EXPECT_EQ(4, copy.id);
    EXPECT_TRUE(copy.on);
    EXPECT_TRUE(copy.positionFixed);
    EXPECT_FALSE(copy.castsShadows);
    EXPECT_EQ(6, copy.attributes.count());
    EXPECT_EQ(nullptr, copy.attenuationAttr());
    ASSERT_NE(nullptr, copy.specularAttr());

    lm.addAttribute(ZaLightAttenuationAttr(1, 2, 3));
    lm.addAttribute(ZaLightAmbientAttr(1, 1, 1));
    lm.addAttribute(ZaLightDiffuseAttr(1, 1, 1));
    lm.addAttribute(ZaLightPosAttr(0, 0, 1, 0));
    ZaLightingModel lmCopy(lm);
    // Of five attributes the copy keeps local viewer (4), attenuation (5) and ambient (1) in their
    // old order. Unlike the text record, the copy carries the quadratic term.
    ASSERT_EQ(3, lmCopy.attributes.count());
    EXPECT_EQ(4, (*lmCopy.attributes[0])->kind);
    EXPECT_EQ(5, (*lmCopy.attributes[1])->kind);
    EXPECT_EQ(3.0f, static_cast<ZaLightAttenuationAttr*>(*lmCopy.attributes[1])->quadratic);
    EXPECT_EQ(1, (*lmCopy.attributes[2])->kind);
}

TEST_F(ZaLightTest, FindAttributeGivesTheFirstOfAKindAndPackCountsFloats)
{
    ZaLight light;
    light.addAttribute(ZaLightDiffuseAttr(1, 0, 0));
    light.addAttribute(ZaLightDiffuseAttr(0, 1, 0));
    ASSERT_NE(nullptr, light.diffuseAttr());
    EXPECT_EQ(1.0f, light.diffuseAttr()->red);

    float buffer[8];
    // floats counts the record number at the front plus the values, so a position takes 1 + 4 = 5
    // and the buffer of 8 is large enough for every case. Specular packs under 101, the same
    // number as diffuse, and attenuation leaves out its quadratic term, giving 3 rather than 4.
    struct Case {
        Za_LightAttr* attr;
        int floats;
        float id;
    } cases[] = {
        {new ZaLightDiffuseAttr(1, 2, 3), 4, 101}, {new ZaLightSpecularAttr(1, 2, 3), 4, 101},
        {new ZaLightAmbientAttr(1, 2, 3), 4, 2},   {new ZaLightPosAttr(1, 2, 3, 4), 5, 102},
        {new ZaLightLocalViewerAttr(1), 2, 201},   {new ZaLightAttenuationAttr(1, 2, 3), 3, 202},
        {new ZaLightSpotDirectionAttr(1, 2, 3), 4, 103}, {new ZaLightSpotLightAttr(1, 2), 3, 104},
    };
    for (const Case& c : cases) {
        // pack() returns the position just past the last float written, so calls can be chained
        // through one buffer.
        EXPECT_EQ(buffer + c.floats, c.attr->pack(buffer));
        EXPECT_EQ(c.id, buffer[0]);
        // The table holds raw pointers, so each attribute is freed here after its check.
        delete c.attr;
    }
}

TEST_F(ZaLightTest, ReadyMadeSetsAppendInTheirOrder)
{
    ZaLight light;
    light.addDirectionalLightAttributes();
    // Ambient (1) comes first and attenuation (5) fourth; the order matters because write() and
    // copying keep it.
    const int kinds[] = {1, 0, 2, 5, 3};
    ASSERT_EQ(5, light.attributes.count());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(kinds[i], (*light.attributes[i])->kind);
    // With w at 0 the position is a direction, as for a light infinitely far away.
    EXPECT_EQ(0.0f, light.positionAttr()->w);
    light.clear();
    EXPECT_EQ(0, light.attributes.count());
}

}  // namespace
