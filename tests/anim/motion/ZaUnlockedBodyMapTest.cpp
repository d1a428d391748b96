/*
 * Checks body maps, which tie each degree of freedom of a body to a system variable, to a
 * combination of them, or to nothing. ZaReadBodyMap reads a record, or returns null and reports on
 * the global status chain when the record is bad; write gives the normal form back. Further tests
 * cover how copying, assignment and the two comparisons differ, how attributes keep values in a
 * frame or in its tags, and how a wrapper lists free variables. The wrapper borrows the body map
 * and the fixed set, so both must outlive its use.
 */
#include "ZaUnlockedBodyMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaFixedSysVarSet.h"
#include "ZaFrame.h"
#include "ZtWrapperPtr.h"

namespace {

struct Read
{
    std::string transforms;   // of the body map, "<null>" when the read failed
    // -99 when the read failed, which no accepted record can give, since ids below 0 are refused.
    int bodyId;
    std::vector<std::string> messages;
};

// The chain is cleared before the read so that older messages are not counted, and after it so
// that the next user starts empty. The messages have to be copied into the result before that
// second clear.
Read readRecord(const std::string& text)
{
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    std::unique_ptr<ZaUnlockedBodyMap> bodyMap(ZaReadBodyMap(in));
    Read r{bodyMap ? transformsOf(*bodyMap) : "<null>", bodyMap ? bodyMap->bodyId : -99, taggedMessageTexts()};
    ZtGlobalStatus().clear();
    return r;
}

std::vector<int> valuesOf(const ZtArray<int>& a)
{
    return std::vector<int>(a.items(), a.items() + a.count());
}

// A record is the body id, six codes, then one entry for each code in the order 1 to 6 (tx ty tz
// rx ry rz). An entry of 0 locks, a positive one is a variable id, and a negative one, -n, opens a
// combination: a constant and n - 1 pairs of id and coefficient. So -3 0.5 4 2 9 -1 is 0.5 + 2 *
// v4 - v9, and -1 0.25 is the constant 0.25.
TEST(ZaBodyMapRecordTest, ReadsRecords)
{
    struct Case { const char* what; const char* text; const char* transforms; };
    // The codes set the order of the transforms, not of the entries: with 4 5 6 1 2 3 and entries
    // 1 to 6, rx comes first but takes entry 4. Locked transforms need not follow the codes, as
    // the first and last rows show.
    const Case cases[] = {
        {"all locked, codes 4 5 6 1 2 3", "3\n4 5 6 1 2 3\n0\n0\n0\n0\n0\n0\n", "tx=0 ty=0 tz=0 rz=0 ry=0 rx=0"},
        {"driven in code order", "3\n4 5 6 1 2 3\n1\n2\n3\n4\n5\n6\n", "rx=4 ry=5 rz=6 tx=1 ty=2 tz=3"},
        {"a combination without terms", "5 1 2 3 6 5 4  0 0 -1 0.25 0 0 0", "tx=0 ty=0 tz=(0.25) rz=0 ry=0 rx=0"},
        {"the example record", "12\n1 2 3 6 5 4\n0\n0\n-3 0.5 4 2 9 -1 \n3\n0\n0\n",
         "tx=0 ty=0 tz=(0.5+4*2+9*-1) rz=0 ry=0 rx=3"},
        {"largest ids", "1000000 1 2 3 4 5 6 1000000 0 0 0 0 0", "tx=1000000 ty=0 tz=0 rz=0 ry=0 rx=0"},
    };
    for (const Case& c : cases) {
        const Read r = readRecord(c.text);
        EXPECT_EQ(c.transforms, r.transforms) << c.what;
        EXPECT_TRUE(r.messages.empty()) << c.what;
    }
    // The index picks the example record, so a row added above it would need a new index here.
    EXPECT_EQ(12, readRecord(cases[3].text).bodyId);
}

TEST(ZaBodyMapRecordTest, RefusesBadRecords)
{
    struct Case { const char* what; const char* text; const char* message; };
    // The # in a message counts entries from 1. The bound of 1000000 holds for ids inside
    // combinations too. 1e39 fits a double but exceeds the float range, about 3.4e38. The count
    // -2147483648 has no positive counterpart in a 32-bit int, so the number of pairs cannot be
    // found by plain negation; the read has to fail at the first absent pair.
    const Case cases[] = {
        {"no body id", "x", "E: Error reading body id\n"},
        {"negative body id", "-1 1 2 3 4 5 6 0 0 0 0 0 0", "E: Invalid body id -1: body ids run from 0 to 1000000."},
        {"body id above the bound", "1000001 1 2 3 4 5 6 0 0 0 0 0 0",
         "E: Invalid body id 1000001: body ids run from 0 to 1000000."},
        {"short codes", "4 1 2 3", "E: Cannot read transformation type for body id 4."},
        {"code 7", "4 1 2 3 7 5 6", "E: Invalid transformation type (7) for body id 4."},
        {"code 0", "4 0 2 3 4 5 6", "E: Invalid transformation type (0) for body id 4."},
        {"repeated code", "4 1 2 3 4 5 1 0 0 0 0 0 0", "E: Duplicate transformation type (1) for body id 4."},
        {"missing value", "4 1 2 3 4 5 6 0 0", "E: Unable to read system variable id for transform #3, body 4."},
        {"huge id", "4 1 2 3 4 5 6 0 2000000000 0 0 0 0",
         "E: Invalid system variable id 2000000000 for transform #2, body 4."},
        {"no constant", "4 1 2 3 4 5 6 -2 x",
         "E: Unable to read constant for linear combination for transform #1, body 4."},
        {"constant beyond a float", "4 1 2 3 4 5 6 -1 1e39",
         "E: Unable to read constant for linear combination for transform #1, body 4."},
        {"missing pair", "4 1 2 3 4 5 6 -3 0.5 1 2",
         "E: Cannot read sysvar/coefficent pair for transform #1, body id 4."},
        {"negative id in a combination", "4 1 2 3 4 5 6 0 -2 0 -5 1",
         "E: Invalid system variable id in linear combination for transform #2, body id 4."},
        {"huge id in a combination", "4 1 2 3 4 5 6 -2 0 1000001 1",
         "E: Invalid system variable id 1000001 for transform #1, body 4."},
        {"the lowest count asks for pairs that are not there", "4 1 2 3 4 5 6 -2147483648 0 1 1",
         "E: Cannot read sysvar/coefficent pair for transform #1, body id 4."},
    };
    for (const Case& c : cases) {
        const Read r = readRecord(c.text);
        EXPECT_EQ("<null>", r.transforms) << c.what;
        // One bad record gives one message. The fatal assert also guards the index on the next
        // line.
        ASSERT_EQ(1u, r.messages.size()) << c.what;
        EXPECT_EQ(c.message, r.messages[0]) << c.what;
    }
}

TEST(ZaBodyMapRecordTest, WritesTheNormalForm)
{
    std::istringstream in("12 1 2 3 6 5 4 0 0 -3 0.5 4 2 9 -1 3 0 0");
    std::unique_ptr<ZaUnlockedBodyMap> bodyMap(ZaReadBodyMap(in));
    ASSERT_TRUE(bodyMap);
    ASSERT_TRUE(bodyMap->isWritable());
    std::ostringstream out;
    // Under these settings 0.5 would come out as 0.500000000000, so write has to use its own and
    // then restore the caller's.
    out.precision(12);
    out.setf(std::ios::fixed);
    bodyMap->write(out);
    EXPECT_EQ("12\n1 2 3 6 5 4\n0\n0\n-3 0.5 4 2 9 -1 \n3\n0\n0\n", out.str());
    EXPECT_EQ(12, out.precision());   // the stream's settings come back

    // A writable map has one transform for each of the six codes. With tx alone it is refused
    // until addMissingDOFs supplies the other five.
    ZaUnlockedBodyMap partial(3);
    partial.append(1, 1);
    EXPECT_FALSE(partial.isWritable());
    partial.addMissingDOFs();
    EXPECT_TRUE(partial.isWritable());
    partial.append(1, 2);
    EXPECT_FALSE(partial.isWritable());   // two transforms for tx
    ZaUnlockedBodyMap negative(3);
    negative.append(1, -4);               // would read back as a combination
    negative.addMissingDOFs();
    EXPECT_FALSE(negative.isWritable());
}

TEST(ZaUnlockedBodyMapTest, ConstructionCopiesAndEquality)
{
    ZtList<int> codes, ids;
    for (int c : {4, 5, 6, 1, 2, 3})
        codes.append(c);
    for (int id : {11, 12, 13, 14, 15, 16})   // indexed by code
        ids.append(id);
    // The codes give the order and the ids are looked up by code, so the first transform, code 4,
    // takes the fourth id, 14.
    ZaUnlockedBodyMap a(7, codes, ids);
    EXPECT_EQ("rx=14 ry=15 rz=16 tx=11 ty=12 tz=13", transformsOf(a));
    a.scaleX = 20;
    a.attributes.append(ZaBodyMapAttribute(ZtStr("Weight"), 3, ZaBodyMapAttribute::Float));

    // Copy construction takes the scale ids along, while the assignment below leaves the target's
    // own in place.
    ZaUnlockedBodyMap copy(a);
    EXPECT_EQ(20, copy.scaleX);
    EXPECT_TRUE(copy == a);
    EXPECT_TRUE(copy.attributes[0].isValid());
    ZaUnlockedBodyMap assigned(1);
    assigned.scaleY = 5;
    assigned = a;
    EXPECT_EQ(7, assigned.bodyId);
    EXPECT_EQ(0, assigned.scaleX);   // scale ids keep their values
    EXPECT_EQ(5, assigned.scaleY);
    EXPECT_TRUE(assigned == a);      // scale ids are not compared

    // equalContents compares names by exact case but findAttribute ignores case, so WEIGHT breaks
    // equality and is still found as weight. A miss sets the index to -1 instead of leaving the
    // old one.
    ZaUnlockedBodyMap renamed(a);
    renamed.attributes[0].name = "WEIGHT";
    EXPECT_FALSE(renamed.equalContents(a));
    int index = 9;
    EXPECT_EQ(&renamed.attributes[0], renamed.findAttribute(ZtStr("weight"), &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(nullptr, renamed.findAttribute(ZtStr("height"), &index));
    EXPECT_EQ(-1, index);
    EXPECT_TRUE(a.hasNumericAttribute());
    renamed.attributes[0].type = ZaBodyMapAttribute::String;
    EXPECT_FALSE(renamed.hasNumericAttribute());

    // The body id counts for == but not for equalContents.
    ZaUnlockedBodyMap moved(a);
    moved.bodyId = 8;
    EXPECT_FALSE(moved == a);
    EXPECT_TRUE(moved.equalContents(a));

    // Clearing drops the transforms and scale ids but keeps the body id and the attributes.
    a.clear();
    EXPECT_EQ(0, a.count());
    EXPECT_EQ(0, a.scaleX);
    EXPECT_EQ(7, a.bodyId);
    EXPECT_EQ(1, a.attributes.count());
}

TEST(ZaBodyMapAttributeTest, StoresAndReadsValues)
{
    struct Case { ZaBodyMapAttribute::Type_t type; double in; float stored; };
    // Int rounds halves upwards, so 2.5 gives 3 and -0.5 gives 0, and clamps to the int range:
    // 1e30 becomes 2147483647, which as a float is 2147483648. Boolean turns 7 into 1 and -3 into
    // 0. Float has no clamp, so 1e300 ends as infinity.
    const Case cases[] = {
        {ZaBodyMapAttribute::Int, 2.5, 3.0f},      {ZaBodyMapAttribute::Int, -0.5, 0.0f},
        {ZaBodyMapAttribute::Boolean, 7.0, 1.0f},  {ZaBodyMapAttribute::Boolean, -3.0, 0.0f},
        {ZaBodyMapAttribute::Float, 2.25, 2.25f},  {ZaBodyMapAttribute::Int, 1e30, 2147483648.0f},
        {ZaBodyMapAttribute::Boolean, 1e300, 1.0f}, {ZaBodyMapAttribute::Int, -1e300, -2147483648.0f},
        {ZaBodyMapAttribute::Float, 1e300, HUGE_VALF},
    };
    for (const Case& c : cases) {
        ZaFrame frame(1, 3);
        ZaBodyMapAttribute a(ZtStr("w"), 2, c.type);
        a.storeValue(frame, 4, c.in);
        // The attribute's variable id 2 counts from 1, the index into the frame from 0.
        EXPECT_EQ(c.stored, frame[1].value) << c.in;
        double back = 0;
        EXPECT_TRUE(a.value(back, 4, frame));
        EXPECT_EQ(c.stored, back);
    }

    ZaFrame frame(1, 1);
    // This attribute, a Double with variable id 0, is kept as text in the frame's tags under the
    // body id and name. That preserves 0.1 as a double; passing through a float would change it
    // and fail the exact comparison below.
    ZaBodyMapAttribute weight(ZtStr("weight"), 0, ZaBodyMapAttribute::Double);
    EXPECT_EQ("body4.weight", textOf(weight.tagName(4)));
    weight.storeValue(frame, 4, 0.1);
    EXPECT_EQ("body4.weight=0.1", pairsOf(frame.tags));
    double value = 0;
    EXPECT_TRUE(weight.value(value, 4, frame));
    EXPECT_EQ(0.1, value);
    EXPECT_FALSE(weight.value(value, 5, frame));   // no such tag
    // The whole text has to be a finite number: 1e3 reads as 1000, while inf and the trailing
    // letters of 12ab are refused.
    for (const char* text : {"1e3", "inf", "12ab"}) {
        ZaSetTag(frame.tags, ZtStr("body4.weight"), ZtStr(text));
        value = -1;
        const bool ok = weight.value(value, 4, frame);
        EXPECT_EQ(std::string(text) == "1e3", ok) << text;
        if (ok) {
            EXPECT_EQ(1000.0, value);
        }
    }
    ZaFrame noTags(1, 1);
    EXPECT_FALSE(weight.value(value, 4, noTags));
}

TEST(ZaBodyMapWrapperTest, FreeIdsAndFixedSets)
{
    // Reads as tx=1, ty=2, tz=v3+v4, rx=5, ry=6 and rz locked. With 2 and 3 fixed, ty drops out
    // and tz still offers 4, so translations give 1 and 4, rotations 5 and 6.
    std::istringstream in("2 1 2 3 4 5 6 1 2 -3 0 3 1 4 1 5 6 0");
    std::unique_ptr<ZaUnlockedBodyMap> bodyMap(ZaReadBodyMap(in));
    ASSERT_TRUE(bodyMap);
    ZaFixedSysVarSet fixed;
    fixed.ids = {2, 3};
    ZaWritableBodyMapWrapper w;
    w.bodyMap = bodyMap.get();
    w.fixedSet = &fixed;
    ZtDArray<int> all, translations, rotations;
    w.freeSysVarIds(all);
    w.freeTranslationSysVarIds(translations);
    w.freeRotationSysVarIds(rotations);
    EXPECT_EQ((std::vector<int>{1, 4, 5, 6}), valuesOf(all));
    EXPECT_EQ((std::vector<int>{1, 4}), valuesOf(translations));
    EXPECT_EQ((std::vector<int>{5, 6}), valuesOf(rotations));
    fixed.enabled = false;
    // Emptied so that the count below is of the next call alone: ids 1 to 6, now that the set is
    // disabled.
    all.resize(0);
    w.freeSysVarIds(all);
    EXPECT_EQ(6, all.count());

    ZaFixedSysVarSet emptyOn, emptyOff, same, other;
    emptyOff.enabled = false;
    same.ids = {2, 3};
    same.enabled = false;
    other.ids = {2};
    other.enabled = false;
    struct Case { const ZaFixedSysVarSet* a; const ZaFixedSysVarSet* b; bool same; };
    // A null set equals an empty one, and the flag does not matter while both are empty. Once
    // there are ids, they must match even if the set is disabled, so fixed differs from null. Both
    // fixed and same are disabled here, which is why they agree.
    const Case cases[] = {
        {&emptyOn, &emptyOff, true}, {nullptr, &emptyOn, true}, {nullptr, nullptr, true},
        {&fixed, nullptr, false},    {&emptyOn, &fixed, false}, {&fixed, &same, true},
        {&fixed, &other, false},     {&same, &other, false},
    };
    for (const Case& c : cases) {
        ZaWritableBodyMapWrapper a, b;
        a.fixedSet = c.a;
        b.fixedSet = c.b;
        EXPECT_EQ(c.same, a.sameFixedSet(b));
        EXPECT_EQ(c.same, b.sameFixedSet(a));
    }
    fixed.enabled = true;
    other.ids = {2, 3};
    ZaWritableBodyMapWrapper enabled{bodyMap.get(), &fixed}, disabled{bodyMap.get(), &other};
    EXPECT_FALSE(enabled.sameFixedSet(disabled));   // same ids, other flag

    // Arrays of wrappers indexed by body id start empty and own nothing.
    ZtDArray<ZtWrapperPtr<ZaWritableBodyMapWrapper> > byId;
    byId.resize(4);
    byId[2] = ZtWrapperPtr<ZaWritableBodyMapWrapper>(w);
    EXPECT_TRUE(byId[0].isNull());
    EXPECT_FALSE(byId[2].isNull());
    EXPECT_EQ(bodyMap.get(), byId[2]->bodyMap);
    // Destroys the wrappers; the body map must survive this, as bodyMap still owns it and is read
    // on the next line.
    byId.resize(0);
    EXPECT_EQ(6, bodyMap->count());
}

TEST(ZaUnlockedBodyMapTest, PrintsItsTransforms)
{
    ZaUnlockedBodyMap b(5);
    b.append(1, 2);
    b.append(4, 3);
    std::ostringstream out;
    out << b;
    // The body id stands on the first line alone, and no line end follows the last transform.
    EXPECT_EQ("5  Translation  XAxis  2\nRotation  XAxis  3", out.str());
}

}  // namespace
