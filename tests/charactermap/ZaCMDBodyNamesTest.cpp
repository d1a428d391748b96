// The body names a character map refers to, and the common affixes of name sets.
#include "ZaCMDBodyNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDChannelValue.h"
#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

// The set sorts the names and drops duplicates, so the order in which a test lists them does not
// matter.
std::set<ZtStr> nameSet(const std::vector<const char*>& list)
{
    std::set<ZtStr> out;
    for (const char* name : list)
        out.insert(ZtStr(name));
    return out;
}

// Keeps the iteration order of the set, so the expected lists in the tests have to be written in
// sorted order.
std::vector<std::string> toVector(const std::set<ZtStr>& names)
{
    std::vector<std::string> out;
    for (const ZtStr& name : names)
        out.push_back(name.chars());
    return out;
}

// The status is global to the process, so it is cleared on both sides of a test: before, to drop
// what earlier code reported, and after, to leave nothing for the next test.
class ZaCMDBodyNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaCMDBodyNamesTest, CommonAffixesLeaveOutTheStrayBodyAndRoot)
{
    // The stray body goes in both calls, while root goes only when the flag is true.
    EXPECT_EQ((std::vector<std::string>{"hip", "root"}),
              toVector(removeStrayAndRoot(nameSet({"hip", "root", "stray_element_body"}), false)));
    EXPECT_EQ((std::vector<std::string>{"hip"}),
              toVector(removeStrayAndRoot(nameSet({"hip", "root", "stray_element_body"}), true)));

    struct Case
    {
        std::vector<const char*> names;
        bool withoutRoot;
        const char* prefix;
        const char* suffix;
    };
    const std::vector<Case> cases = {
        {{"root", "stray_element_body"}, true, "", ""},
        {{"src_hip_l", "src_knee_l", "root", "stray_element_body"}, true, "src_", "_l"},
        {{"src_hip_l", "src_knee_l", "root"}, false, "", ""},
        {{"hip_l", "stray_element_body"}, true, "", ""},   // one name left
        {{}, true, "", ""},
    };
    // With root taken out, src_hip_l and src_knee_l share "src_" and "_l". With root left in, no
    // first or last letter is common to all names, so both affixes come out empty.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Both outputs start with old text, so an empty expected result also proves that the
        // function overwrites them when it finds no affix.
        ZtStr prefix("old");
        ZtStr suffix("old");
        setCommonAffixesOfSet(prefix, suffix, nameSet(c.names), c.withoutRoot);
        EXPECT_STREQ(c.prefix, prefix.chars()) << "case " << i;
        EXPECT_STREQ(c.suffix, suffix.chars()) << "case " << i;
    }

    EXPECT_STREQ("", commonSuffixOfSet(nameSet({})).chars());
    // The result for an empty set is an empty string and not a null one, which the text comparison
    // alone is not meant to settle.
    EXPECT_FALSE(commonSuffixOfSet(nameSet({})).isNull());
    // This function takes no flag: root is left out along with the stray body, or it would spoil
    // the common "_r".
    EXPECT_STREQ("_r", commonSuffixOfSet(nameSet({"hip_r", "knee_r", "root", "stray_element_body"})).chars());
    // Once root is gone a single name remains, and one name has no common suffix.
    EXPECT_STREQ("", commonSuffixOfSet(nameSet({"hip_r", "root"})).chars());
    EXPECT_STREQ("", commonSuffixOfSet(nameSet({"hip_r", "knee_l"})).chars());
}

TEST_F(ZaCMDBodyNamesTest, ExplicitChannelsOnlyAreScanned)
{
    std::set<ZtStr> sources;
    std::set<ZtStr> targets;
    // The visitor writes into the two sets it is given, which the test reads after each visit, so
    // they have to outlive it.
    ExplicitBodyNameVisitor visitor(sources, targets);

    ZaCMDChannelValue channel;
    // The "T:" mark sends a to the targets, while b without a mark goes to the sources. The k
    // inside sin has no channel after it and names no body, and the d of the driver must not turn
    // up either.
    channel.setExpression("T:a.rx + b.ry + sin(k)");
    channel.setDriverExpression("d.rx");
    visitor.visit(channel);   // interactive: nothing
    EXPECT_TRUE(sources.empty());
    EXPECT_TRUE(targets.empty());

    channel.type = ZaCMDChannelValue::Explicit;
    visitor.visit(channel);
    EXPECT_EQ((std::vector<std::string>{"b"}), toVector(sources));
    EXPECT_EQ((std::vector<std::string>{"a"}), toVector(targets));

    // An explicit channel with a null expression is accepted and adds nothing, so the one source
    // found before stays the only one.
    ZaCMDChannelValue empty;
    empty.type = ZaCMDChannelValue::Explicit;
    visitor.visit(empty);
    EXPECT_EQ(1u, sources.size());
}

TEST_F(ZaCMDBodyNamesTest, CollectBodyNamesOfAMap)
{
    ZaCharacterMap map;
    map.load(ZtStr(RIGSMITH_FIXTURES "/rename_map.cm"), false);
    std::vector<std::string> got = takeMessages();
    // The remaining checks mean nothing on a map that loaded with messages, so this one stops the
    // test. The first message is read only on failure, when the list is not empty.
    ASSERT_TRUE(got.empty()) << got[0];

    std::set<ZtStr> sources;
    std::set<ZtStr> targets;
    collectBodyNames(map, sources, targets);
    // Driver expressions, relative bodies and sources that are the target itself name
    // nothing here.
    EXPECT_EQ((std::vector<std::string>{"lankle", "lhip", "lknee", "stray_element_body"}), toVector(sources));
    EXPECT_EQ((std::vector<std::string>{"lfoot", "lhip", "stray_element_body"}), toVector(targets));

    // The four strings start as "x" to show that each of them is written. Without the stray body
    // the sources lankle, lhip and lknee share only their first letter, and so do the targets
    // lfoot and lhip.
    ZtStr sourcePrefix("x"), targetPrefix("x"), sourceSuffix("x"), targetSuffix("x");
    bodyNameAffixes(map, sourcePrefix, targetPrefix, sourceSuffix, targetSuffix);
    EXPECT_STREQ("l", sourcePrefix.chars());
    EXPECT_STREQ("", sourceSuffix.chars());
    EXPECT_STREQ("l", targetPrefix.chars());
    EXPECT_STREQ("", targetSuffix.chars());
}

TEST_F(ZaCMDBodyNamesTest, SourcesThatAreTheTargetItself)
{
    // A copy-motion expression whose source is the target adds no source name; an IK
    // goal adds its stored source name whatever its kind.
    ZaCharacterMap map;
    ZaCMDMotionPass* motion = new ZaCMDMotionPass;
    map.addPass(motion);
    ZaCMDBodyExprs* body = motion->addBodySet();
    body->targetName = "hip_t";
    ZaCMDTrans* trans = body->addTrans();
    trans->source.kind = ZaCMDSourceBody::SameAsTargetKind;
    // The name is filled in although the kind says the source is the target, so a scan that looked
    // at the name alone would wrongly report "kept_name".
    trans->source.name = "kept_name";
    ZaCMDPos* pos = body->addPos();
    pos->source.name = "pelvis_s";

    ZaCMDIKPass* ik = new ZaCMDIKPass;
    map.addPass(ik);
    ZaCMDBodyIKExprs* goals = ik->addBodySet();
    goals->targetName = "foot_t";
    ZaCMDIPos* goal = goals->addPos();
    goal->source.kind = ZaCMDSourceBody::SameAsTargetKind;
    goal->source.name = "ankle_s";
    // A floor entry with nothing set must add no source name, not even an empty one.
    goals->addFloor();

    std::set<ZtStr> sources;
    std::set<ZtStr> targets;
    collectBodyNames(map, sources, targets);
    EXPECT_EQ((std::vector<std::string>{"ankle_s", "pelvis_s"}), toVector(sources));
    EXPECT_EQ((std::vector<std::string>{"foot_t", "hip_t"}), toVector(targets));

    ZtStr sourcePrefix, targetPrefix, sourceSuffix, targetSuffix;
    bodyNameAffixes(map, sourcePrefix, targetPrefix, sourceSuffix, targetSuffix);
    // ankle_s and pelvis_s agree in their last two characters and differ before that (e against
    // s), and foot_t and hip_t do the same (t against p). The sources begin with different
    // letters, hence the empty prefix.
    EXPECT_STREQ("_s", sourceSuffix.chars());
    EXPECT_STREQ("_t", targetSuffix.chars());
    EXPECT_STREQ("", sourcePrefix.chars());
}

}  // namespace
