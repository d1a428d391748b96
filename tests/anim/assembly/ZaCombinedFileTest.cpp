// The combined model, mapping, motion and scaling file: the parts joined by "END:" lines,
// and the save's failures.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaCombinedFile.h"
#include "ZaFrame.h"
#include "ZaMaterial.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZaPolygon.h"
#include "ZaScaling.h"
#include "ZtStatus.h"

namespace {

// The parts passed to the combined writer: one placed body with a single triangle, a map for it
// and a two-frame motion. The scaling starts empty, so a case that needs scaling content adds it
// to its own copy.
struct Character
{
    // Without the material its polygon names, the model data cannot be written.
    explicit Character(bool withMaterial = true)
    {
        ZaModel model;
        model.addReferenceBody();
        ZtCoordSystem placed;
        placed.setTranslation(ZtPoint(0, 1, 0));
        model.createBody(1, 0, "hip", placed);
        ZaMaterial material;
        material.id = 1;
        material.name = "skin";
        if (withMaterial)
            model.addMaterial(material);
        ZaPolygon p;
        p.bodyId = 1;
        p.materialId = 1;
        ZtDArray<ZaVertex> v;
        v.resize(3);
        v[1] = ZaVertex(1, 0, 0);
        v[2] = ZaVertex(0, 1, 0);
        p.setVertices(v);
        model.addPolygon(1, p);
        modelData.fromModel(model, false);

        // The six-DOF form lists every code from 1 to 6, with id 0 where no system variable drives
        // the code. Only code 6 gets id 1, the one variable the motion carries; the mapping
        // failure case below depends on this full form being accepted.
        ZtList<int> codes, ids;
        for (int c = 1; c <= 6; ++c) {
            codes.append(c);
            ids.append(c == 6 ? 1 : 0);
        }
        mapping.addBodyMap(ZaUnlockedBodyMap(1, codes, ids));

        motion = ZaMotion(1, 2);
        (*motion.frames[1])[0].value = 0.5f;
    }
    ZaModelData modelData;
    ZaMapping mapping;
    ZaMotion motion;
    ZaScaling scaling;
};

std::string modelText(const ZaModelData& d)
{
    std::ostringstream out;
    d.write(out);
    return out.str();
}

std::string mappingText(const ZaMapping& m)
{
    std::ostringstream out;
    m.write(out);
    return out.str();
}

// The chain is local, so whatever the motion writer reports on it is dropped here and cannot
// disturb the global messages that the tests compare.
std::string motionText(const ZaMotion& m)
{
    std::ostringstream out;
    ZtStatusChain status;
    m.write(out, status);
    return out.str();
}

std::string scalingText(const ZaScaling& s)
{
    std::ostringstream out;
    s.write(out);
    return out.str();
}

// Counts separators only where they start a line, at the beginning of the text or after a newline.
// "END:\nx\nEND:\n" gives 2, while "BEND:\n" gives 0 because the match is preceded by a letter.
int endLines(const std::string& text)
{
    int n = 0;
    for (size_t at = text.find("END:\n"); at != std::string::npos; at = text.find("END:\n", at + 1))
        if (at == 0 || text[at - 1] == '\n')
            ++n;
    return n;
}

// The writer reports through the process-wide status chain, so it is emptied before and after each
// test; an error left there would show up in the next test's messages.
class CombinedFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }

    std::string write(const Character& c, const std::string& name = "all.txt")
    {
        ZaWriteCombinedFile(dir.at(name).c_str(), c.modelData, c.mapping, c.motion, c.scaling);
        return readFile(dir.at(name));
    }

    ScratchDir dir;
};

TEST_F(CombinedFileTest, PartsJoinedByEndLines)
{
    // scaling selects the content: 0 adds nothing, 1 an include, 2 a body scaling. ends is the
    // separator count: three parts need 2, and a scaling part that is written brings one more.
    struct Case { const char* what; int scaling; int motionKind; int ends; } cases[] = {
        {"empty scaling", 0, ZaMotion::TextKind, 2},
        {"scaling with an INCLUDE only", 1, ZaMotion::TextKind, 3},
        {"scaling with a body", 2, ZaMotion::TextKind, 3},
        {"binary motion", 0, ZaMotion::BinaryKind, 2},
    };
    for (const Case& k : cases) {
        Character c;
        c.motion.kind = k.motionKind;
        if (k.scaling == 1)
            c.scaling.addInclude(ZtStr("other.scl"), 4);
        if (k.scaling == 2) {
            ZaBodyScaling s;
            s.bodyId = 1;
            s.scaling = ZtPoint(2, 1, 1);
            ZtStatusChain status;
            ASSERT_TRUE(c.scaling.addBodyScaling(s, status));
        }
        const std::string text = write(c);
        std::string expected = modelText(c.modelData) + "END:\n" + mappingText(c.mapping) + "END:\n" + motionText(c.motion);
        // An empty scaling is left out together with its separator, so the file then ends with the
        // motion.
        if (k.scaling)
            expected += "END:\n" + scalingText(c.scaling);
        EXPECT_EQ(text, expected) << k.what;
        EXPECT_EQ(endLines(text), k.ends) << k.what;
        EXPECT_EQ(messages(), Messages()) << k.what;
    }
    // The binary motion is in its binary form between the text parts.
    Character c;
    c.motion.kind = ZaMotion::BinaryKind;
    EXPECT_NE(write(c).find("END:\nZel System Variable File Binary\n"), std::string::npos);
}

TEST_F(CombinedFileTest, CompressedNamesAreWrittenPlain)
{
    Character c;
    const std::string text = write(c, "all.txt.gz");
    // A gzip stream would begin with its own magic bytes. The 23 characters compared are the
    // model's header line with its newline.
    EXPECT_EQ(text.compare(0, 23, "Zel Graphic Model File\n"), 0);
}

TEST_F(CombinedFileTest, AnOlderErrorDoesNotStopTheWrite)
{
    Character c;
    // The parts as written on a clean chain: the model writer itself stops on a pending error.
    const std::string expected =
        modelText(c.modelData) + "END:\n" + mappingText(c.mapping) + "END:\n" + motionText(c.motion);
    // The error has to come after the expected text is built and before the combined write, so
    // that only the combined write meets a chain with an error pending.
    ZtError("older");
    const std::string text = write(c);
    EXPECT_EQ(endLines(text), 2);
    EXPECT_EQ(text, expected);
    // The earlier message is still on the chain and nothing was added to it: the write neither
    // clears the caller's errors nor reports them as its own.
    EXPECT_EQ(messages(), Messages({"older"}));
}

TEST_F(CombinedFileTest, UnwritablePathCreatesNothing)
{
    Character c;
    // The directory "missing" is not created, so the file cannot be opened. The empty listing
    // below shows that the writer does not make the directory either.
    const std::string path = dir.at("missing/all.txt");
    ZaWriteCombinedFile(path.c_str(), c.modelData, c.mapping, c.motion, c.scaling);
    EXPECT_FALSE(messages().empty());
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(dir.entries(), std::vector<std::string>());
}

TEST_F(CombinedFileTest, AFailedPartLeavesNoFileAndTheOldOneAlone)
{
    struct Case { const char* what; const char* message; } cases[] = {
        {"model", "Unable to write model."},
        {"mapping", "Unable to write mapping."},
        {"scaling", "Unable to write scaling."},
    };
    for (const Case& k : cases) {
        ZtGlobalStatus().clear();
        // Only the model case leaves out the material; the other two start from a complete
        // Character and spoil a single part.
        Character c(std::string(k.what) != "model");
        if (std::string(k.what) == "mapping") {
            ZaUnlockedBodyMap partial(1);   // not in six-DOF form: refused
            partial.append(6, 1);
            c.mapping.addBodyMap(partial);
        } else if (std::string(k.what) == "scaling") {
            c.scaling.addInclude(ZtStr("bad\nname.scl"), 0);   // a name the file cannot carry
        }
        ASSERT_TRUE(writeFile(dir.at("old.txt"), "old\n"));
        // The same bad parts go to an existing file and then to a new name, so one pass checks
        // that old content survives and that no new file appears.
        ZaWriteCombinedFile(dir.at("old.txt").c_str(), c.modelData, c.mapping, c.motion, c.scaling);
        ZaWriteCombinedFile(dir.at("new.txt").c_str(), c.modelData, c.mapping, c.motion, c.scaling);
        const Messages m = messages();
        ASSERT_FALSE(m.empty()) << k.what;
        // Only the first message is compared, because the second write runs with the first one's
        // errors still on the chain.
        EXPECT_EQ(m[0], k.message) << k.what;
        EXPECT_EQ(readFile(dir.at("old.txt")), "old\n") << k.what;
        // The listing must hold old.txt alone, which rules out both new.txt and any temporary file
        // left in the directory.
        EXPECT_EQ(dir.entries(), std::vector<std::string>({"old.txt"})) << k.what;
    }
}

TEST_F(CombinedFileTest, AFullDeviceReportsTheFailure)
{
    Character c;
    // On Linux this device can be opened but every write to it fails for lack of space, so the
    // failure comes from writing the data and not from opening the path.
    ZaWriteCombinedFile("/dev/full", c.modelData, c.mapping, c.motion, c.scaling);
    const Messages m = messages();
    EXPECT_TRUE(ZtLastStatusIsError());
    bool named = false;
    // The message may stand anywhere among those reported, so the whole chain is searched, and
    // printed if the message is absent.
    for (const std::string& s : m)
        named = named || s == "Unable to write file \"/dev/full\".";
    EXPECT_TRUE(named) << ::testing::PrintToString(m);
}

}  // namespace
