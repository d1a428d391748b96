// Body constants: their text and comparison, the lists built from a skeleton and from a
// motion header, and the header's per-body overrides and :asf-scale entries.
#include "ZaBodyConstant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ASFTestNodes.h"
#include "FormatsTestSupport.h"
#include "ZaAMCHeader.h"

namespace {

// A list that deletes its constants.
struct BodyConstants
{
    // The list holds plain pointers, so the constants built by new in the helpers or added by the
    // code under test are freed here, also when an ASSERT leaves the test early.
    ~BodyConstants() { ZaDeleteBodyConstants(list); }
    // Prints the constants in list order, so a comparison with the expected texts also checks
    // their order. The stream has its default format, which shows 70 as "70" and 1.5 as "1.5".
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const ZaBodyConstant* c : list) {
            std::ostringstream s;
            c->printOn(s);
            out.push_back(s.str());
        }
        return out;
    }
    ZtList<ZaBodyConstant*> list;
};

// A null pointer stands for a text that is not set, which is not the same as an empty text; the
// comparison cases below depend on that difference.
ZaOptionalText text(const char* s)
{
    ZaOptionalText t;
    t = ZtStr(s);
    return t;
}

// The caller owns the result and either appends it to a BodyConstants list or deletes it.
ZaBodyStringConstant* stringConstant(const char* body, const char* name, const char* value)
{
    auto c = new ZaBodyStringConstant;
    c->bodyName = text(body);
    c->constantName = text(name);
    c->value = text(value);
    return c;
}

// The caller owns the result, as with stringConstant.
ZaBodyFloatConstant* floatConstant(const char* body, const char* name, float value)
{
    auto c = new ZaBodyFloatConstant;
    c->bodyName = text(body);
    c->constantName = text(name);
    c->value = value;
    return c;
}

// The new entry goes to the end of the header's overrides and is left to the header. A null node
// makes an override that belongs to no body.
void addOverride(ZaAMCHeader& h, const char* node, const char* name, const char* value)
{
    auto c = new ZaAMCStrConstant;
    c->node = node;
    c->name = name;
    c->value = value;
    h.constantOverrides.push_back(c);
}

// Chosen when the value is a float. Write zero as 0.0f: a bare 0 fits both a null pointer and a
// float, so the call would be ambiguous and not compile.
void addOverride(ZaAMCHeader& h, const char* node, const char* name, float value)
{
    auto c = new ZaAMCFloatConstant;
    c->node = node;
    c->name = name;
    c->value = value;
    h.constantOverrides.push_back(c);
}

// The header's overrides as "node.name=value" ("-" for no node, strings quoted).
std::vector<std::string> overrides(const ZaAMCHeader& h)
{
    std::vector<std::string> out;
    for (const ZaAMCConstant* c : h.constantOverrides) {
        std::ostringstream s;
        s << (c->node.isNull() ? "-" : c->node.chars()) << "." << c->name.chars() << "=";
        // The kind has to be asked before the cast, since the value is a member of the derived
        // types. Anything that is not a string is taken to be a float constant.
        if (c->isString())
            s << '"' << static_cast<const ZaAMCStrConstant*>(c)->value.chars() << '"';
        else
            s << static_cast<const ZaAMCFloatConstant*>(c)->value;
        out.push_back(s.str());
    }
    return out;
}

// Errors are collected in one status for the whole process. Clearing it on both sides keeps
// messages of other tests out of this one and messages of this one out of the tests that follow.
class ZaBodyConstantTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaBodyConstantTest, TextCloneAndComparison)
{
    std::unique_ptr<ZaBodyConstant> colour(stringConstant("lhumerus", "color", "red"));
    std::ostringstream s;
    colour->printOn(s);
    EXPECT_EQ(s.str(), "body name: [lhumerus] const name: [color] value: [red]");

    // Names that were never set print as NULL without brackets, while an unset value prints as
    // null inside them.
    ZaBodyStringConstant unset;
    std::ostringstream u;
    unset.printOn(u);
    EXPECT_EQ(u.str(), "body name: NULL const name: NULL value: [null]");

    std::unique_ptr<ZaBodyConstant> weight(floatConstant("hips", "weight", 1.5f));
    std::ostringstream f;
    f.precision(3);
    weight->printOn(f);
    EXPECT_EQ(f.str(), "body name: [hips] const name: [weight] value: 1.5");

    // The clone is a separate object with its own owner. Cloning and comparing go through the base
    // class, so both must keep to the actual kind of the constant.
    std::unique_ptr<ZaBodyConstant> copy(colour->clone());
    EXPECT_TRUE(copy->isString());
    EXPECT_TRUE(copy->equals(*colour));
    std::unique_ptr<ZaBodyConstant> weightCopy(weight->clone());
    EXPECT_TRUE(weightCopy->isFloat() && weightCopy->equals(*weight));

    struct Case
    {
        ZaBodyConstant* a;
        ZaBodyConstant* b;
        bool equal;
    };
    const float nan = std::nanf("");
    // An unset text equals another unset one but not an empty one, for the names and for the
    // value. A string and a number are unequal from either side, even when "1" is compared with 1.
    // Two NaN values are unequal, as they are for a plain float comparison.
    Case cases[] = {
        {stringConstant("b", "c", "v"), stringConstant("b", "c", "v"), true},
        {stringConstant("b", "c", "v"), stringConstant("b", "c", "w"), false},
        {stringConstant("b", "c", "v"), stringConstant("x", "c", "v"), false},
        {stringConstant(nullptr, "c", "v"), stringConstant(nullptr, "c", "v"), true},
        {stringConstant(nullptr, "c", "v"), stringConstant("", "c", "v"), false},
        {stringConstant("b", "c", nullptr), stringConstant("b", "c", ""), false},
        {stringConstant("b", "c", "1"), floatConstant("b", "c", 1.0f), false},
        {floatConstant("b", "c", 1.0f), stringConstant("b", "c", "1"), false},
        {floatConstant("b", "c", 1.0f), floatConstant("b", "c", 1.0f), true},
        {floatConstant("b", "c", 1.0f), floatConstant("b", "d", 1.0f), false},
        {floatConstant("b", "c", nan), floatConstant("b", "c", nan), false},
    };
    for (const Case& c : cases) {
        std::ostringstream a, b;
        c.a->printOn(a);
        c.b->printOn(b);
        // EXPECT and not ASSERT, because a failed ASSERT would return before the two deletes
        // below.
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << a.str() << " / " << b.str();
        delete c.a;
        delete c.b;
    }
}

TEST_F(ZaBodyConstantTest, SkeletonFixtureHoldsOnlyTheOverridableWeight)
{
    // The check on errorText() matters here: an unread skeleton would also give a short list, and
    // the comparison would then fail for the wrong reason.
    ZaASFDocument asf;
    asf.readFile(fixture("skeleton21.asf").c_str());
    ASSERT_EQ(errorText(), "");
    BodyConstants constants;
    ZaAddASFBodyConstants(constants.list, asf);
    EXPECT_EQ(constants.texts(),
              std::vector<std::string>{"body name: [lfemur] const name: [weight] value: 1.5"});
}

TEST_F(ZaBodyConstantTest, SkeletonConstantsByKindAndDeclaredType)
{
    struct Case
    {
        const char* label;
        void (*fill)(ZaASFNode&);
        std::vector<std::string> expected;
    };
    // A constant is taken only if its overridable flag is present and true. A number then needs no
    // declared type, and one declared INT, in capitals, is taken as well. A text needs the
    // declared type string. Where the value and the declared type disagree, as with a text
    // declared float or a number declared string, nothing is added, and timecodes and booleans are
    // left out too. In the last case b comes before a although the flags were set the other way
    // round: the order is that of the constants themselves.
    const Case cases[] = {
        {"overridable number",
         [](ZaASFNode& n) { asfFloat(n, "mass", 70); asfFlag(n, "mass.overridable", true); },
         {"body name: [hips] const name: [mass] value: 70"}},
        {"not overridable",
         [](ZaASFNode& n) { asfFloat(n, "mass", 70); asfFlag(n, "mass.overridable", false); },
         {}},
        {"no overridable flag", [](ZaASFNode& n) { asfFloat(n, "mass", 70); }, {}},
        {"declared int",
         [](ZaASFNode& n) {
             asfFloat(n, "mass", 70);
             asfFlag(n, "mass.overridable", true);
             asfText(n, "mass.type", "INT");
         },
         {"body name: [hips] const name: [mass] value: 70"}},
        {"declared string",
         [](ZaASFNode& n) {
             asfText(n, "label", "left");
             asfFlag(n, "label.overridable", true);
             asfText(n, "label.type", "string");
         },
         {"body name: [hips] const name: [label] value: [left]"}},
        {"a text with no declared type",
         [](ZaASFNode& n) { asfText(n, "label", "left"); asfFlag(n, "label.overridable", true); },
         {}},
        {"declared timecode",
         [](ZaASFNode& n) {
             asfText(n, "start", "01:00:00:00");
             asfFlag(n, "start.overridable", true);
             asfText(n, "start.type", "timecode");
         },
         {}},
        {"a text declared float",
         [](ZaASFNode& n) {
             asfText(n, "mass", "heavy");
             asfFlag(n, "mass.overridable", true);
             asfText(n, "mass.type", "float");
         },
         {}},
        {"a number declared string",
         [](ZaASFNode& n) {
             asfFloat(n, "label", 3);
             asfFlag(n, "label.overridable", true);
             asfText(n, "label.type", "string");
         },
         {}},
        {"a boolean declared boolean",
         [](ZaASFNode& n) {
             asfFlag(n, "on", true);
             asfFlag(n, "on.overridable", true);
             asfText(n, "on.type", "boolean");
         },
         {}},
        {"constant order kept",
         [](ZaASFNode& n) {
             asfFloat(n, "b", 2);
             asfFloat(n, "a", 1);
             asfFlag(n, "a.overridable", true);
             asfFlag(n, "b.overridable", true);
         },
         {"body name: [hips] const name: [b] value: 2", "body name: [hips] const name: [a] value: 1"}},
    };
    for (const Case& c : cases) {
        ZaASFDocument asf;
        // Each case fills the only node of a new skeleton, so nothing carries over from the case
        // before.
        c.fill(*asfRoot(asf, "hips", 1));
        BodyConstants constants;
        ZaAddASFBodyConstants(constants.list, asf);
        EXPECT_EQ(constants.texts(), c.expected) << c.label;
    }
}

TEST_F(ZaBodyConstantTest, SkeletonWalkIsDepthFirstInBoneOrder)
{
    ZaASFDocument asf;
    ZaASFRoot* root = asfRoot(asf, "root", 1);
    ZaASFRoot* other = asfRoot(asf, "other", 2);
    // Bone order C, D, B, A; A and D hang from the root, B from A, C from B.
    ZaASFBone* c = asfBone(asf, "C", 3, root, nullptr);
    ZaASFBone* d = asfBone(asf, "D", 4, root, nullptr);
    ZaASFBone* b = asfBone(asf, "B", 5, root, nullptr);
    ZaASFBone* a = asfBone(asf, "A", 6, root, nullptr);
    ZaASFBone* e = asfBone(asf, "E", 7, other, nullptr);
    b->parent = a;
    c->parent = b;
    // The order of this loop does not matter for the result, since each node only gets a constant
    // with its own id as the value.
    for (ZaASFNode* n : std::vector<ZaASFNode*>{root, other, a, b, c, d, e}) {
        asfFloat(*n, "k", static_cast<float>(n->id));
        asfFlag(*n, "k.overridable", true);
    }
    BodyConstants constants;
    ZaAddASFBodyConstants(constants.list, asf);
    std::vector<std::string> bodies;
    for (const ZaBodyConstant* k : constants.list)
        bodies.push_back(k->bodyName.text());
    // Below the root, bone order gives D and then A, because C and B hang from other bones. A is
    // followed by its child B and B by its child C before the second root starts. Plain bone order
    // would have put C first.
    EXPECT_EQ(bodies, (std::vector<std::string>{"root", "D", "A", "B", "C", "other", "E"}));

    // Parent links that form a cycle visit each bone once and end.
    a->parent = c;
    a->root = root;
    BodyConstants fromA;
    ZaAddASFNodeBodyConstants(fromA.list, asf, *a);
    // The walk goes from A to B to C and stops there, because the child of C is A again. D hangs
    // from the root and is not reached.
    EXPECT_EQ(fromA.list.count(), 3);
}

TEST_F(ZaBodyConstantTest, MotionOverridesSortedByBody)
{
    ZaAMCHeader header;
    addOverride(header, "lfemur", "weight", 2.0f);
    addOverride(header, nullptr, "global", 1.0f);
    addOverride(header, "head", "color", "blue");
    addOverride(header, "lfemur", "color", "green");
    BodyConstants constants;
    ZaAddAMCBodyConstants(constants.list, header);
    // Sorting by body puts head before lfemur. Within lfemur the entries keep the header's order,
    // weight before color, so the sort must not go by constant name or shuffle equal bodies. The
    // override without a body is left out.
    EXPECT_EQ(constants.texts(), (std::vector<std::string>{
                                     "body name: [head] const name: [color] value: [blue]",
                                     "body name: [lfemur] const name: [weight] value: 2",
                                     "body name: [lfemur] const name: [color] value: [green]",
                                 }));
}

// A skeleton of version 2.1 whose lfemur has an overridable number, an overridable text
// and a constant that is not overridable.
void overridableSkeleton(ZaASFDocument& asf)
{
    asf.header.version = ZaASFVersion21;
    ZaASFRoot* root = asfRoot(asf, "hips", 1);
    ZaASFBone* femur = asfBone(asf, "lfemur", 2, root, nullptr);
    asfFloat(*femur, "weight", 1.5f);
    asfFlag(*femur, "weight.overridable", true);
    asfText(*femur, "color", "red");
    asfText(*femur, "color.type", "string");
    asfFlag(*femur, "color.overridable", true);
    asfFloat(*femur, "fixed", 1.0f);
}

TEST_F(ZaBodyConstantTest, SetBodyOverridesKeepsWhatFitsTheSkeleton)
{
    ZaASFDocument asf;
    overridableSkeleton(asf);

    ZaAMCHeader header;
    header.version = 2.1f;
    addOverride(header, nullptr, "global", 1.0f);
    // The new list replaces this 9; it is neither kept nor given priority over the 3 set below.
    addOverride(header, "lfemur", "weight", 9.0f);

    BodyConstants constants;
    // Of several constants with the same body and name the first one counts, so the weight becomes
    // 3 and not 4. The constants still belong to this list and are freed with it, while the header
    // makes entries of its own type.
    constants.list.append(floatConstant("lfemur", "weight", 3.0f));
    constants.list.append(floatConstant("lfemur", "weight", 4.0f));     // a second one: skipped
    constants.list.append(stringConstant("lfemur", "color", "blue"));
    constants.list.append(floatConstant("lfemur", "color", 1.0f));      // a number for a text
    constants.list.append(stringConstant("lfemur", "weight", "x"));     // a text for a number
    constants.list.append(floatConstant("lfemur", "fixed", 2.0f));      // not overridable
    constants.list.append(floatConstant("nobody", "weight", 2.0f));     // no such node
    constants.list.append(floatConstant(nullptr, "weight", 2.0f));      // no body
    EXPECT_TRUE(header.setBodyOverrides(asf, constants.list));
    EXPECT_EQ(overrides(header),
              (std::vector<std::string>{"-.global=1", "lfemur.weight=3", "lfemur.color=\"blue\""}));

    // An empty list deletes the per-body entries; the entry without a body stays.
    BodyConstants none;
    EXPECT_TRUE(header.setBodyOverrides(asf, none.list));
    EXPECT_EQ(overrides(header), std::vector<std::string>{"-.global=1"});
    // With no per-body entry left there is nothing to delete or add, so the result is false.
    EXPECT_FALSE(header.setBodyOverrides(asf, none.list));

    // Built from the header, the list gives the same entries back.
    addOverride(header, "lfemur", "weight", 5.0f);
    BodyConstants round;
    ZaAddAMCBodyConstants(round.list, header);
    ZaAMCHeader copy(header);
    // The result is true although the entries come out the same as before: it reports that entries
    // were set, and does not compare the old values with the new ones.
    EXPECT_TRUE(copy.setBodyOverrides(asf, round.list));
    EXPECT_EQ(overrides(copy), overrides(header));
}

// The last argument of mergeOverridesFrom decides who wins where both headers have an entry. With
// false the header's own number stays and the other text is joined to its own behind a bar. With
// true the other header's values replace both.
TEST_F(ZaBodyConstantTest, MergeOverridesJoinsTextsAndKeepsNumbers)
{
    ZaASFDocument asf;
    overridableSkeleton(asf);

    ZaAMCHeader other;
    other.version = 2.1f;
    addOverride(other, "lfemur", "color", "blue");
    addOverride(other, "lfemur", "weight", 7.0f);
    addOverride(other, "lfemur", "fixed", 7.0f);   // not overridable: not taken

    {
        ZaAMCHeader mine;
        mine.version = 2.1f;
        addOverride(mine, "lfemur", "color", "red");
        addOverride(mine, "lfemur", "weight", 2.0f);
        EXPECT_TRUE(mine.mergeOverridesFrom(other, asf, false));
        // The own text comes first in the joined one, and the own weight of 2 is kept over the 7.
        EXPECT_EQ(overrides(mine), (std::vector<std::string>{"lfemur.color=\"red|blue\"", "lfemur.weight=2"}));
    }
    {
        ZaAMCHeader mine;
        mine.version = 2.1f;
        addOverride(mine, "lfemur", "color", "red");
        EXPECT_TRUE(mine.mergeOverridesFrom(other, asf, true));
        // The weight was missing from this header, so it is added behind the color, and the color
        // is replaced instead of joined.
        EXPECT_EQ(overrides(mine), (std::vector<std::string>{"lfemur.color=\"blue\"", "lfemur.weight=7"}));
        // The header already holds the other's values, so a second merge changes nothing and says
        // so.
        EXPECT_FALSE(mine.mergeOverridesFrom(other, asf, true));
    }
    {
        // Joined texts are not cut, however long.
        const std::string longText(1500, 'a');
        ZaAMCHeader mine;
        mine.version = 2.1f;
        addOverride(mine, "lfemur", "color", longText.c_str());
        EXPECT_TRUE(mine.mergeOverridesFrom(other, asf, false));
        // The cast holds because the color was added first and stays at index 0; the weight that
        // the merge adds comes after it and is a number.
        EXPECT_EQ(std::string(static_cast<ZaAMCStrConstant*>(mine.constantOverrides[0])->value.chars()),
                  longText + "|blue");
    }
    // Versions: a header before 2.1, a skeleton of 1.1 or of no version gives nothing.
    for (int asfVersion : {ZaASFVersion11, ZaASFVersionUnset, ZaASFVersion22}) {
        for (float headerVersion : {1.1f, 2.1f}) {
            asf.header.version = asfVersion;
            ZaAMCHeader mine;
            mine.version = headerVersion;
            const bool expected = asfVersion == ZaASFVersion22 && headerVersion == 2.1f;
            EXPECT_EQ(mine.mergeOverridesFrom(other, asf, false), expected)
                << asfVersion << " " << headerVersion;
            EXPECT_EQ(mine.constantOverrides.size(), expected ? 2u : 0u);
        }
    }
}

// Makes an entry with a single uniform factor. Without a third argument the entry has no scale
// compensation.
ZaAMCASFScale scaleEntry(const char* name, float factor, int compensation = ZaAMCASFScale::None)
{
    ZaAMCASFScale e;
    e.name = name;
    e.scaleCompensation = compensation;
    e.operations.push_back(new ZaAMCASFScale::UniformFactor(factor));
    return e;
}

// Each group as "root(factor): entry entry".
std::vector<std::string> groups(const ZaAMCHeader& h)
{
    // Only uniform factors are shown, each as "*factor" behind the name. Scale compensation and
    // operations of other kinds do not appear, so a change in those needs a check of its own.
    std::vector<std::string> out;
    for (int i = 0; i < h.asfScaleSections.count(); ++i) {
        const ZaAMCASFScaleSection* s = h.asfScaleSections[i];
        std::ostringstream t;
        t << (s->body.isNull() ? "-" : s->body.chars()) << "(" << s->factor << "):";
        for (const ZaAMCASFScale& e : s->entries) {
            t << " " << e.name.chars();
            for (const auto* op : e.operations)
                if (op->isUniformFactor())
                    t << "*" << static_cast<const ZaAMCASFScale::UniformFactor*>(op)->factor;
        }
        out.push_back(t.str());
    }
    return out;
}

TEST_F(ZaBodyConstantTest, ASFScalesGoToTheGroupOfTheirRoot)
{
    ZaASFDocument asf;
    ZaASFRoot* hips = asfRoot(asf, "hips", 1);
    ZaASFRoot* prop = asfRoot(asf, "prop", 2);
    ZaASFBone* femur = asfBone(asf, "lfemur", 3, hips, nullptr);
    // The tibia hangs from the femur and not directly from the root, so its entry shows that the
    // group is chosen by the root at the top of the chain.
    asfBone(asf, "ltibia", 4, hips, femur);
    asfBone(asf, "handle", 5, prop, nullptr);

    // No groups: the bone's entry makes one unnamed group of factor 1.
    ZaAMCHeader header;
    EXPECT_TRUE(header.setASFScales(asf, {scaleEntry("ltibia", 2.0f)}));
    EXPECT_EQ(groups(header), std::vector<std::string>{"-(1): ltibia*2"});

    // A group of the root is preferred; an unknown node is skipped.
    ZaAMCASFScaleSection propGroup;
    // A group for the second root. The first root still has no group of its own, so entries for
    // its bones have to go to the unnamed one.
    propGroup.factor = 3.0f;
    propGroup.body = "prop";
    header.asfScaleSections.append(propGroup);
    EXPECT_TRUE(header.setASFScales(asf, {scaleEntry("handle", 4.0f), scaleEntry("nobody", 5.0f),
                                          scaleEntry("lfemur", 6.0f)}));
    // The handle belongs to the root prop and goes to that group. The femur belongs to hips, for
    // which there is no named group, so it joins the tibia in the unnamed one.
    EXPECT_EQ(groups(header), (std::vector<std::string>{"-(1): ltibia*2 lfemur*6", "prop(3): handle*4"}));

    // The same entry again changes nothing; another factor or compensation replaces it.
    EXPECT_FALSE(header.setASFScales(asf, {scaleEntry("handle", 4.0f)}));
    EXPECT_TRUE(header.setASFScales(asf, {scaleEntry("handle", 4.5f)}));
    // The factor is the same as before, so the compensation alone makes this a change.
    EXPECT_TRUE(header.setASFScales(asf, {scaleEntry("handle", 4.5f, ZaAMCASFScale::Parent)}));
    EXPECT_EQ(groups(header), (std::vector<std::string>{"-(1): ltibia*2 lfemur*6", "prop(3): handle*4.5"}));
    // The text from groups() looks the same with or without compensation, so the entry itself is
    // checked. This also shows that it was replaced and not added a second time.
    EXPECT_EQ(header.findASFScaleSection(ZtStr("prop"))->entries[0].scaleCompensation, ZaAMCASFScale::Parent);

    // Removing takes the first entry of each name from every group.
    ZtArray<ZtStr> names;
    names.setSize(2);
    names[0] = "lfemur";
    names[1] = "nobody";
    // One match is enough for true; the name that no group has is passed over.
    EXPECT_TRUE(header.removeASFScaleEntries(names));
    // The femur is already gone, so the same names find nothing the second time.
    EXPECT_FALSE(header.removeASFScaleEntries(names));
    EXPECT_EQ(groups(header), (std::vector<std::string>{"-(1): ltibia*2", "prop(3): handle*4.5"}));

    // Two kinds of operation, deleted through their common base. The vector must be empty
    // afterwards, so that no pointer to a deleted operation is left in it.
    std::vector<ZaAMCASFScale::ScaleOperation*> ops{new ZaAMCASFScale::UniformFactor(2.0f),
                                                    new ZaAMCASFScale::Direction(1, 0, 0)};
    ZaDeleteScaleOperations(ops);
    EXPECT_TRUE(ops.empty());
}

}  // namespace
