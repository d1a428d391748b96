/*
 * Checks how the constants and the :asf-scale groups of an AMC header are read, written,
 * type-checked, merged and removed. The reading tests pass a short section text through a
 * SectionInput to the reader, then compare the entries, the text written back or the errors. The
 * errors are copied into sectionErrors by the two read helpers, because the chain is cleared when
 * the input goes. The other tests build constants and scale entries in memory and call the
 * header's methods on them. Constants are made with plain new: a test deletes the lists it keeps
 * itself, and those given to a header are left to it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unistd.h>

#include "FormatsTestSupport.h"
#include "ZaAMCConstant.h"
#include "ZaAMCHeader.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

// The errors of the newest section read (the input clears the chain when it goes).
std::string sectionErrors;

// The entries of one section text (keyword first) read into list.
void readConstants(const std::string& text, ZaAMCConstantList& list)
{
    SectionInput input(text);
    // The keyword picks the stricter rules for overrides: an entry must name a bone and may not
    // set an attribute such as length.type.
    ZaAMCReadConstantEntries(input.tokenizer, list, input.keyword == ":const-override");
    sectionErrors = errorText();
}

// Gives the entry lines without the keyword line, so the result can be compared directly with what
// stood below :const.
std::string written(const ZaAMCConstantList& list)
{
    std::ostringstream out;
    ZaAMCWriteConstants(out, list);
    return out.str();
}

// One :asf-scale group read from its text (keyword and value on the first line).
bool readGroup(const std::string& text, ZaAMCASFScaleSection& section)
{
    SectionInput input(text);
    ZtStr value;
    // Takes what is left of the first line, "2 root" for ":asf-scale 2 root", and leaves the
    // begin/end pairs in the tokenizer for the section reader.
    input.tokenizer.readRestOfLine(value, false);
    const bool ok = ZaAMCReadASFScaleSection(input.tokenizer, ZtStr("asf-scale"), value, section);
    sectionErrors = errorText();
    return ok;
}

// Without a node the constant belongs to the whole file, and lookups find it with an empty ZtStr
// as the node. Whoever holds the list it goes into has to delete it.
ZaAMCStrConstant* str(const char* name, const char* value, const char* node = nullptr)
{
    auto* c = new ZaAMCStrConstant;
    c->name = name;
    c->value = value;
    c->node = node;
    return c;
}

ZaAMCFloatConstant* num(const char* name, float value, const char* node = nullptr)
{
    auto* c = new ZaAMCFloatConstant;
    c->name = name;
    c->value = value;
    c->node = node;
    return c;
}

}  // namespace

TEST(AMCConstants, EntriesRoundTripLineForLine)
{
    // A line with two nodes is stored as two entries, and the writer joins them into one line
    // again; the first case would come back as two lines otherwise.
    for (const char* line : {"  height 1.75 lfemur rfemur\n", "  label \"a\\\"b\"\n", "  path \"c:\\\\dir\\\\\"\n",
                             "  size 3\n", "  size 2.5 root\n"}) {
        ZaAMCConstantList list;
        readConstants(std::string(":const\n") + line, list);
        EXPECT_EQ(sectionErrors, "") << line;
        EXPECT_EQ(written(list), line);
        ZaAMCDeleteConstants(list);
    }
    ZaAMCConstantList list;
    readConstants(":const\n  label \"a\\\"b\" root\n  path \"c:\\\\dir\\\\\"\n", list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(static_cast<ZaAMCStrConstant*>(list[0])->value.chars(), "a\"b");
    EXPECT_STREQ(list[0]->node.chars(), "root");
    EXPECT_STREQ(static_cast<ZaAMCStrConstant*>(list[1])->value.chars(), "c:\\dir\\");
    ZaAMCDeleteConstants(list);

    // The section ends at the next keyword line.
    SectionInput input(":const\n  a 1\n:name x\n");
    ZaAMCReadConstantEntries(input.tokenizer, list, false);
    // A count of 1 also shows that deleting the constants above emptied the list, and that the
    // reader left the keyword line for its caller.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(input.next(), ":name");
    ZaAMCDeleteConstants(list);
}

TEST(AMCConstants, EntriesMergeAndWriteNumbers)
{
    ZaAMCConstantList list;
    // Entries are keyed by name and node together. The first line makes a/x and a/y, the third
    // changes a/x to 2 and the fourth changes a/y to "t", so six lines leave five entries.
    readConstants(":const\n  a 1 x y\n  b \"s\"\n  a 2 x\n  a \"t\" y\n  c 0.1\n  d \"\"\n", list);
    ASSERT_EQ(sectionErrors, "");
    ASSERT_EQ(list.size(), 5u);
    // a/x keeps its place and takes the last value; a/y turned into a string in place.
    EXPECT_STREQ(list[0]->node.chars(), "x");
    EXPECT_EQ(static_cast<ZaAMCFloatConstant*>(list[0])->value, 2.0f);
    EXPECT_TRUE(list[1]->isString());
    EXPECT_STREQ(list[1]->node.chars(), "y");
    // 0.1 is stored as a float and written with 16 significant digits, which shows the float's
    // real value, while 2 stays short. The empty string of d is still an entry and is written as
    // "".
    EXPECT_EQ(written(list), "  a 2 x\n  a \"t\" y\n  b \"s\"\n  c 0.1000000014901161\n  d \"\"\n");
    ZaAMCDeleteConstants(list);
}

TEST(AMCConstants, EntryErrors)
{
    // The two cases with a bare size differ by the line end alone: with it the value is missing,
    // without it the input ran out. inf is refused although C number parsing accepts it.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {":const\n  size abc\n", "Unquoted value for :const \"size\" must be numeric."},
        {":const\n  size\n", "Expected value for constant \"size\"."},
        {":const\n  size", "Unexpected end of input."},
        {":const\n  size inf\n", "Unquoted value for :const \"size\" must be numeric."},
        {":const\n  s \"open\n", "Expected ending double quote for string value."},
        {":const-override\n  length 2\n", "No bone name is specified for constant override \"length\"."},
        {":const-override\n  length.type \"int\" root\n",
         "Override \"length.type\" is an attribute of a constant. Constant attribute values cannot be overridden."},
    };
    for (const Case& c : cases) {
        ZaAMCConstantList list;
        readConstants(c.text, list);
        EXPECT_EQ(sectionErrors, c.error) << c.text;
        // Entries read before the error may already be in the list, so it is deleted in the
        // failing cases too.
        ZaAMCDeleteConstants(list);
    }
}

TEST(AMCConstants, TypeCheck)
{
    // A constant named mass.type declares the type of mass for the same node. In the last case the
    // declaration belongs to another node, so x goes unchecked. Boolean words depend on case: yes
    // passes and True does not, while a number such as 2 is accepted.
    struct Case {
        std::vector<ZaAMCConstant*> constants;
        const char* error;
    } cases[] = {
        {{num("mass", 2), str("mass.type", "boolean")}, ""},
        {{str("mass", "x"), str("mass.type", "int")}, "Expecting numeric value for constant \"mass\"."},
        {{str("mass", "x", "root"), str("mass.type", "double", "root")},
         "Expecting numeric value for \"root\" constant \"mass\"."},
        {{str("on", "maybe"), str("on.type", "boolean")}, "Invalid boolean value \"maybe\" for constant \"on\"."},
        {{str("on", "yes"), str("on.type", "boolean")}, ""},
        {{str("on", "True", "a"), str("on.type", "boolean", "a")},
         "Invalid boolean value \"True\" for \"a\" constant \"on\"."},
        {{num("on.type", 1)}, "Value for \"on.type\" must be a double quoted string."},
        {{str("x", "1"), str("x.type", "int", "other")}, ""},
    };
    for (Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaAMCHeader h;
        h.constants = c.constants;
        // The answer is true when a mismatch was found, not when the types are right.
        EXPECT_EQ(h.checkConstantTypes(), *c.error != '\0');
        EXPECT_EQ(errorText(), c.error);
    }
    ZtGlobalStatus().clear();
}

TEST(AMCConstants, TypesAndMerging)
{
    ZaAMCHeader h;
    h.constants = {num("mass", 2), str("mass.type", "double"), str("name", "a"), str("n", "b"),
                   str("n.type", "int")};
    // constantType translates the declaration, so double comes back as float, and it falls back on
    // the kind of value when nothing is declared. declaredConstantType gives the declared word as
    // it stands, or a null string.
    EXPECT_STREQ(h.constantType(ZtStr("mass"), ZtStr()).chars(), "float");
    EXPECT_STREQ(h.constantType(ZtStr("mass.type"), ZtStr()).chars(), "string");
    EXPECT_STREQ(h.constantType(ZtStr("name"), ZtStr()).chars(), "string");
    EXPECT_STREQ(h.declaredConstantType(ZtStr("n"), ZtStr()).chars(), "int");
    EXPECT_TRUE(h.declaredConstantType(ZtStr("name"), ZtStr()).isNull());

    ZaAMCConstantList more = {str("name", "c"), str("n", "d"), num("mass", 3), str("new", "e", "root")};
    // Without overwriting, plain strings are joined, "a" and "c" giving "a|c". n stays "b" because
    // its declared type is int, and mass keeps its number 2. A constant the header lacks is added.
    EXPECT_TRUE(h.mergeConstants(more, false));
    EXPECT_STREQ(static_cast<ZaAMCStrConstant*>(h.findConstant(ZtStr("name"), ZtStr()))->value.chars(), "a|c");
    EXPECT_STREQ(static_cast<ZaAMCStrConstant*>(h.findConstant(ZtStr("n"), ZtStr()))->value.chars(), "b");
    EXPECT_EQ(static_cast<ZaAMCFloatConstant*>(h.findConstant(ZtStr("mass"), ZtStr()))->value, 2.0f);
    ASSERT_NE(h.findConstant(ZtStr("new"), ZtStr("root")), nullptr);
    EXPECT_TRUE(h.mergeConstants(more, true));
    EXPECT_STREQ(static_cast<ZaAMCStrConstant*>(h.findConstant(ZtStr("name"), ZtStr()))->value.chars(), "c");
    // The answer tells whether anything changed, and merging the same list twice changes nothing
    // the second time.
    EXPECT_FALSE(h.mergeConstants(more, true));
    // The header is used further after this, so it has to hold copies of the merged constants and
    // not these pointers.
    ZaAMCDeleteConstants(more);

    // The attribute mass.type goes together with mass; left behind, it would declare a type for a
    // constant that is gone.
    EXPECT_TRUE(h.removeConstantAndAttribute(ZtStr("mass"), ZtStr()));
    EXPECT_EQ(h.findConstant(ZtStr("mass.type"), ZtStr()), nullptr);
    EXPECT_TRUE(h.removeNodeConstants(ZtStr("root")));
    EXPECT_FALSE(h.removeNodeConstants(ZtStr("root")));
    h.constantOverrides = {num("a", 1, "z"), num("a", 1, "b"), num("g", 1)};
    std::vector<ZtStr> nodes;
    // Collects the nodes in sorted order, b before z. The override g has no node, so it is not
    // listed here and also stays when the node overrides are removed.
    h.overrideNodes(nodes);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_STREQ(nodes[0].chars(), "b");
    EXPECT_TRUE(h.removeNodeOverrides());
    EXPECT_EQ(h.constantOverrides.size(), 1u);
    EXPECT_TRUE(h.deleteConstants());
    EXPECT_FALSE(h.deleteConstants());
}

TEST(AMCConstants, RepeatedPointersAreDeletedOnce)
{
    ZaAMCConstantList list;
    ZaAMCConstant* c = num("a", 1);
    list = {c, num("b", 2), c};
    ZaAMCConstantList doomed = {c, c};
    // The pointer c stands twice in both lists. It must leave list at both places and be deleted
    // once, as a second delete would be undefined behaviour. The list of doomed pointers is
    // emptied so that nobody uses them again.
    ZaAMCRemoveConstants(list, doomed);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(doomed.empty());
    ZaAMCDeleteConstants(list);
}

TEST(AMCASFScale, GroupsReadAndWritten)
{
    ZaAMCASFScaleSection section;
    ASSERT_TRUE(readGroup(":asf-scale 2 root\n"
                          "  begin\n    name lfemur\n    factor 2\n  end\n"
                          "  begin\n    name rfemur\n    scale-compensate child\n    factor 1\n  end\n"
                          "  begin\n    name hand\n    scale-compensate both\n    factor 1 2 3\n"
                          "    direction 0 2 0\n  end\n",
                          section))
        << sectionErrors;
    EXPECT_EQ(section.factor, 2.0f);
    EXPECT_STREQ(section.body.chars(), "root");
    ASSERT_EQ(section.entries.size(), 3u);
    // A factor of 1 scales nothing, so this entry is kept in memory but left out of the text
    // below, even though it sets scale-compensate.
    EXPECT_FALSE(section.entries[1].isWritten());
    std::ostringstream out;
    section.printOn(out);
    // The group's own factor is printed with four decimals and those of its entries in short form.
    // The operations of hand keep the order in which they were read.
    EXPECT_EQ(out.str(),
              ":asf-scale 2.0000 root\n"
              "  begin\n    name lfemur\n    factor 2\n  end\n"
              "  begin\n    name hand\n    scale-compensate both\n    factor 1 2 3\n    direction 0 2 0\n  end\n");
}

TEST(AMCASFScale, GroupErrors)
{
    // Several texts stop right after the faulty entry without an end line, so the entry's own
    // error must come before the check for a missing end. Where two messages are expected, the
    // number reader's stands first and the section's follows, joined by " | ".
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {":asf-scale\n", "Expecting factor for :asf-scale."},
        {":asf-scale 0\n", "Invalid factor for :asf-scale."},
        {":asf-scale 1 root extra\n", "Unexpected \"extra\" encountered."},
        {":asf-scale 1\n  begin\n    name a\n    factor 0\n  end\n", "Invalid value '0' for factor in :asf-scale section."},
        {":asf-scale 1\n  begin\n    name a\n    factor 1 2\n  end\n",
         "Expecting one value or three values for factor in :asf-scale section."},
        {":asf-scale 1\n  begin\n    name a\n    direction 0 0 0\n  end\n",
         "Invalid zero-length direction in :asf-scale section."},
        {":asf-scale 1\n  begin\n    name a\n    direction 1 0\n  end\n",
         "Expecting three values for direction in :asf-scale section."},
        {":asf-scale 1\n  begin\n    name a\n    factor x\n  end\n",
         "Invalid number. | Invalid value 'x' for factor in :asf-scale section."},
        {":asf-scale 1\n  begin\n  begin\n", "Expected 'end' keyword in :asf-scale section."},
        {":asf-scale 1\n  end\n", "Unexpected 'end' encountered in :asf-scale section."},
        {":asf-scale 1\n  begin\n    factor 2\n  end\n", "Expecting name in begin/end pair of :asf-scale section."},
        {":asf-scale 1\n  begin\n    name a\n  end\n",
         "Expecting at least one factor or direction in begin/end pair of :asf-scale section."},
        {":asf-scale 1\n  name a\n", "Data specified outside of begin/end pair in :asf-scale section."},
        {":asf-scale 1\n  begin\n    name a\n    name b\n", "Duplicate name specification in :asf-scale section."},
        {":asf-scale 1\n  begin\n    scale-compensate\n", "Expecting value for scale-compensate in :asf-scale section."},
        {":asf-scale 1\n  begin\n    scale-compensate child both\n",
         "Unexpected value 'both' for scale-compensate in :asf-scale section."},
        {":asf-scale 1\n  begin\n    scale-compensate up\n", "Invalid value 'up' for scale-compensate in :asf-scale section."},
        {":asf-scale 1\n  begin\n    scale-compensate child\n    scale-compensate child\n",
         "Duplicate scale-compensate specification in :asf-scale section."},
        {":asf-scale 1\n  begin\n    shear 1\n", "Unexpected 'shear' encountered in :asf-scale section."},
        {":asf-scale 1\n  begin\n    name a\n    factor 2\n:next\n", "Expected 'end' keyword in :asf-scale section."},
    };
    for (const Case& c : cases) {
        ZaAMCASFScaleSection section;
        EXPECT_FALSE(readGroup(c.text, section)) << c.text;
        EXPECT_EQ(sectionErrors, c.error) << c.text;
    }
}

TEST(AMCASFScale, ScaleMatrices)
{
    ZaAMCASFScale uniform;
    uniform.operations.push_back(new ZaAMCASFScale::UniformFactor(2));
    ZtMatrix3 m;
    m.setIdentity(1.0f);
    uniform.scaleMatrix(m);
    ZtMatrix3 expected;
    expected.setIdentity(2.0f);
    EXPECT_EQ(m, expected);

    ZaAMCASFScale direction;
    // The vector carries both parts: its direction is the axis and its length the factor. (0, 2,
    // 0) doubles y and leaves x and z, so only the middle of the diagonal changes.
    direction.operations.push_back(new ZaAMCASFScale::Direction(0, 2, 0));
    m.setIdentity(1.0f);
    direction.scaleMatrix(m);
    expected.setIdentity(1.0f);
    expected[1][1] = 2.0f;
    EXPECT_TRUE(m.isClose(expected));

    // A zero direction made in memory leaves the matrix as it was.
    ZaAMCASFScale zero;
    // The section reader refuses a zero direction, but one built in code can still get here. It
    // has no axis to scale along, so it must be skipped instead of divided by its length.
    zero.operations.push_back(new ZaAMCASFScale::Direction(0, 0, 0));
    m.setIdentity(1.0f);
    zero.scaleMatrix(m);
    EXPECT_EQ(m, ZtIdentityMatrix3);
    EXPECT_FALSE(zero.isWritten());

    ZaAMCASFScale copy(direction);
    // The copy has operation objects of its own, while differsFrom compares what they hold, so
    // equal contents at different addresses count as the same.
    EXPECT_NE(copy.operations[0], direction.operations[0]);
    EXPECT_FALSE(copy.differsFrom(direction));
    EXPECT_TRUE(copy.differsFrom(uniform));
}

TEST(AMCASFScale, HeaderGroups)
{
    ZaAMCHeader h;
    ZaAMCASFScaleSection rooted;
    rooted.factor = 2;
    rooted.body = "root";
    ZaAMCASFScale entry;
    entry.name = "lfemur";
    entry.operations.push_back(new ZaAMCASFScale::UniformFactor(2));
    rooted.entries.push_back(entry);
    // The header stores a copy, so the same section can be appended again further down and that
    // second one renamed without touching the first.
    h.asfScaleSections.append(rooted);
    EXPECT_EQ(h.findASFScaleSectionFor(ZtStr("lfemur")), h.asfScaleSections[0]);
    EXPECT_TRUE(h.hasASFScaling());
    EXPECT_FALSE(h.checkASFScaleNames());
    h.asfScaleSections.append(rooted);
    h.asfScaleSections[1]->body = "other";
    // True means that a name clash was found. lfemur now stands in the groups of root and of
    // other, and a bone may belong to just one.
    EXPECT_TRUE(h.checkASFScaleNames());
    EXPECT_EQ(errorText(), "Bone \"lfemur\" is specified in more than one :asf-scale sections.");
    ZtGlobalStatus().clear();

    // Removing a rooted group moves its entries into the group without root.
    EXPECT_TRUE(h.removeASFScaleSection(ZtStr("root")));
    ASSERT_NE(h.defaultASFScaleSection(), nullptr);
    // The entries move but the factor does not: the removed group had 2, and the group without a
    // root stands at 1.
    EXPECT_EQ(h.defaultASFScaleSection()->factor, 1.0f);
    EXPECT_EQ(h.defaultASFScaleSection()->entries.size(), 1u);
    EXPECT_TRUE(h.removeASFScaleSection(ZtStr("other")));
    // Entries are added without merging by name, so lfemur is now there twice, once from each
    // removed group.
    EXPECT_EQ(h.defaultASFScaleSection()->entries.size(), 2u);
    h.defaultASFScaleSection()->factor = 3;
    EXPECT_TRUE(h.removeASFScaleSection(ZtStr()));
    // Removing the group without a root takes its factor from 3 back to 1 but leaves the group
    // itself in place.
    EXPECT_EQ(h.asfScaleSections.count(), 1);
    EXPECT_EQ(h.defaultASFScaleSection()->factor, 1.0f);
    EXPECT_FALSE(h.removeASFScaleSection(ZtStr("root")));
    ZaAMCHeader copy(h);
    EXPECT_TRUE(copy == h);

    ZaAMCASFScaleSection global;
    // A section without a body is the global one, and the header still has its own from the steps
    // above, so a second is refused.
    EXPECT_FALSE(h.addASFScaleSection(global));
    EXPECT_EQ(errorText(), "A global scale factor can only be specified once.");
    ZtGlobalStatus().clear();
    // Accepted because the group for root was removed earlier; the same call right after fails as
    // a repeat.
    EXPECT_TRUE(h.addASFScaleSection(rooted));
    EXPECT_FALSE(h.addASFScaleSection(rooted));
    EXPECT_EQ(errorText(), "A scale factor for root has been specified more than once.");
    ZtGlobalStatus().clear();
}

TEST(AMCConstants, BaseDirectoryAndNodeMessages)
{
    // The ".." is resolved, so takes drops out and /data is left. A bare file name gives the
    // current directory.
    EXPECT_STREQ(ZaAMCBaseDirectory(ZtStr("/data/takes/../walk.amc")).chars(), "/data");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(ZaAMCBaseDirectory(ZtStr("walk.amc")).chars(), cwd);

    ZtGlobalStatus().clear();
    // The names come in unsorted and the message lists them in order, lfemur first. It is left as
    // a warning, so calls that stop on an error carry on.
    ZaAMCWarnMissingAttributeValues({ZtStr("rfemur"), ZtStr("lfemur")}, "int");
    ASSERT_TRUE(ZtGlobalStatus().isWarning());
    EXPECT_STREQ(ZtGlobalStatus().latest()->message().chars(),
                 "The following roots/bones do not specify expected int values for one or more attributes: "
                 "lfemur rfemur");
    ZtGlobalStatus().clear();
    EXPECT_STREQ(ZaAMCJoinNames({}).chars(), "");
}
