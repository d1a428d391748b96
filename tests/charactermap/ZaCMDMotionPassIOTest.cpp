// The COPY_MOTION reader, through the document's reader and writer (load and save for
// the round trips).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

// Each line of a block indented by n blanks.
std::string indented(const std::string& block, int n)
{
    std::string out;
    std::istringstream in(block);
    std::string line;
    while (std::getline(in, line))
        out += std::string(n, ' ') + line + "\n";
    return out;
}

// The expression entries inside COPY_MOTION / BODY / EXPR, as the writer lays them out.
std::string motionSection(const std::string& entries)
{
    return "COPY_MOTION {\n"
           "  BODY {\n"
           "    TARGET: lhumerus\n"
           "    EXPR {\n" +
           indented(entries, 6) +
           "    }\n"
           "  }\n"
           "  DISABLED: NO\n"
           "}\n";
}

// The written sections before the timecode default (which is never written).
std::string written(const ZaCharacterMap& map)
{
    std::ostringstream out;
    map.write(out, 0);
    return out.str();
}

// The chain's messages oldest first, emptied; and whether they end with want, with at
// most one message of the toolkit's token readers below.
std::vector<std::string> takeOldestFirst()
{
    std::vector<std::string> got = takeMessages();
    return std::vector<std::string>(got.rbegin(), got.rend());
}

bool endsWithStack(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    if (got.size() < want.size() || got.size() > want.size() + 1)
        return false;
    return std::equal(want.begin(), want.end(), got.end() - want.size());
}

class ZaCMDMotionPassIOTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // Reads the text as the sections of a file.
    void readText(const std::string& text)
    {
        std::istringstream in(text);
        map.read(in, false);
    }

    // The one body of the one pass (an empty stand-in, after a failure, when there is
    // none).
    const ZaCMDBodyExprs& onlyBody()
    {
        static const ZaCMDBodyExprs none;
        EXPECT_EQ(map.passCount(), 1);
        if (map.passCount() != 1)
            return none;
        ZaCMDMotionPass* pass = static_cast<ZaCMDMotionPass*>(map.pass(0));
        EXPECT_EQ(pass->bodySets.count(), 1);
        return pass->bodySets.count() == 1 ? *pass->bodySets[0] : none;
    }

    // The one expression of that body (a default trans when there is none).
    const ZaCMDMotionExpr& onlyExpr()
    {
        static const ZaCMDTrans none;
        const ZaCMDBodyExprs& body = onlyBody();
        EXPECT_EQ(body.exprs.count(), 1);
        if (body.exprs.count() != 1)
            return none;
        return **body.exprs[0];
    }

    ZaCharacterMap map;
};

// Canonical blocks of every kind in both forms: read and written back unchanged.
TEST_F(ZaCMDMotionPassIOTest, EveryKindRoundTrips)
{
    ScratchDir scratch("cmdmotion");
    ASSERT_FALSE(scratch.path().empty());
    const std::string& dir = scratch.path();
    struct Case
    {
        const char* name;
        const char* block;
    };
    const std::vector<Case> cases = {
        {"interactive trans", R"(INTERACTIVE {
  TYPE: trans
  SOURCE_BODY: hips
  BASE_TRANSLATION {
    USE_SOURCE_BODY: TRUE
    SCALING_PERCENT: 50
  }
  PRE_OFFSET {
    X: 1
    Y: -2.5
    Z: 0.333333
  }
  SCALING_PERCENT: 90
  COMPOSITE {
    TYPE: ADD
    PERCENT: 25
  }
  DISABLED: YES
}
)"},
        {"interactive rot, same-as-target source, driven percent", R"(INTERACTIVE {
  TYPE: rot
  SOURCE_BODY {
    SAME_AS_TARGET: true
  }
  BASE_ROTATION {
    USE_SOURCE_BODY: FALSE
    SCALING_PERCENT: 100
  }
  PARENT_OFFSET {
    X: 0
    Y: 0
    Z: 0
  }
  PRE_OFFSET {
    X: 0
    Y: 10
    Z: 0
  }
  POST_OFFSET {
    X {
      TYPE: EXPLICIT
      VALUE: 0
      EXPRESSION: lhip.rx * 2
    }
    Y: 0
    Z: 0
  }
  SCALING_PERCENT: 100
  TARGET_AXIS_MAPPING: Y -X Z
  COMPOSITE {
    TYPE: REPLACE
    PERCENT {
      DRIVER_EXPRESSION: blend
      VALUE: 100
    }
  }
  DISABLED: NO
}
)"},
        {"interactive DOF", R"(INTERACTIVE {
  TYPE: ry
  SOURCE_BODY: lfemur
  OFFSET: 12.5
  SCALING_PERCENT: 100
  COMPOSITE {
    TYPE: REPLACE
    PERCENT: 100
  }
  DISABLED: NO
}
)"},
        {"interactive attribute", R"(INTERACTIVE {
  TYPE: blend
  OFFSET: 0
  SCALING_PERCENT: 100
  COMPOSITE {
    TYPE: ADD
    PERCENT: 100
  }
  DISABLED: NO
}
)"},
        {"interactive pos", R"(INTERACTIVE {
  TYPE: pos
  SOURCE_BODY: lhand
  RELATIVE_TARGET_BODY: root
  TRANSFORM_IN_RELATIVE_BODY_SPACE: NO
  SOURCE_POSITION {
    X: 1
    Y: 0
    Z: 0
  }
  TARGET_POSITION {
    X: 0
    Y: 2
    Z: 0
  }
  OFFSET {
    COORDINATE_SYSTEM: Local
    X: 0
    Y: 0.5
    Z: 0
  }
  GLOBAL_SCALING_PERCENT: 80
  DEFORMER {
    PASS_THROUGH: YES
    CURVE_VARIABLE: spine_curve
  }
  DISABLED: NO
}
)"},
        {"interactive orient", R"(INTERACTIVE {
  TYPE: orient
  SOURCE_BODY {
    SAME_AS_TARGET: true
  }
  RELATIVE_SOURCE_BODY: lclavicle
  SOURCE_ORIENTATION {
    X: 90
    Y: 0
    Z: 0
  }
  TARGET_ORIENTATION {
    X: 0
    Y: 0
    Z: -90
  }
  GLOBAL_OFFSET {
    X: 0
    Y: 5
    Z: 0
  }
  DEFORMER {
    PRESERVE_TILT: YES
  }
  TARGET_AXIS_MAPPING: -X -Y Z
  DISABLED: NO
}
)"},
        // Not a raw string: two lines end in a backslash and a blank.
        {"names over two lines or ending in a backslash",
         "INTERACTIVE {\n"
         "  TYPE: pos\n"
         "  SOURCE_BODY: left\\\n"
         "hand\n"
         "  RELATIVE_SOURCE_BODY: root\\ \n"
         "  RELATIVE_TARGET_BODY: upper\\\n"
         "arm\n"
         "  TRANSFORM_IN_RELATIVE_BODY_SPACE: YES\n"
         "  SOURCE_POSITION {\n    X: 0\n    Y: 0\n    Z: 0\n  }\n"
         "  TARGET_POSITION {\n    X: 0\n    Y: 0\n    Z: 0\n  }\n"
         "  OFFSET {\n"
         "    COORDINATE_SYSTEM: frame\\ \n"
         "    X: 0\n    Y: 0\n    Z: 0\n"
         "  }\n"
         "  GLOBAL_SCALING_PERCENT: 100\n"
         "  DEFORMER {\n"
         "    CURVE_VARIABLE: spine\\\n"
         "curve\n"
         "  }\n"
         "  DISABLED: NO\n"
         "}\n"},
        {"attribute name over two lines", R"(INTERACTIVE {
  TYPE: blend\
weight
  OFFSET: 0
  SCALING_PERCENT: 100
  COMPOSITE {
    TYPE: REPLACE
    PERCENT: 100
  }
  DISABLED: NO
}
)"},
        {"explicit trans", R"(EXPLICIT {
  VALUE: "trans = lhip.t * 0.5"
  SCALING_PERCENT: 90
  DISABLED: NO
}
)"},
        {"explicit rot with let, partial vector, base and percent", R"(EXPLICIT {
  VALUE: "let a = 1; rot = lhip.r"
  BASE_ROTATION {
    SCALING_PERCENT: 50
  }
  PRE_OFFSET {
    Y: 2
  }
  COMPOSITE {
    PERCENT: 75
  }
  DISABLED: NO
}
)"},
        {"explicit DOF on two lines", R"(EXPLICIT {
  VALUE: "rx = lfemur.rx\n  + 1"
  OFFSET: 5
  DISABLED: YES
}
)"},
        {"explicit attribute with quotes and a backslash", R"(EXPLICIT {
  VALUE: "blend = \"a\\b\""
  DISABLED: NO
}
)"},
        {"explicit pos", R"(EXPLICIT {
  VALUE: "pos = lhand.t"
  RELATIVE_SOURCE_BODY: root
  TRANSFORM_IN_RELATIVE_BODY_SPACE: YES
  OFFSET {
    Z: 1
  }
  GLOBAL_SCALING_PERCENT: 50
  DISABLED: NO
}
)"},
        {"explicit orient", R"(EXPLICIT {
  VALUE: "orient = T:lhand.r"
  TARGET_ORIENTATION {
    X: 90
  }
  DISABLED: YES
}
)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through a file: load, save, the same bytes.
        const std::string text = motionSection(c.block);
        const std::string file = Header + text;
        writeFile(dir + "/in.cm", file);
        map.load(ZtStr((dir + "/in.cm").c_str()), true);
        EXPECT_TRUE(takeMessages().empty());
        map.save(ZtStr((dir + "/out.cm").c_str()));
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(readFile(dir + "/out.cm"), file);

        // The copy compares equal and writes the same.
        ZaCharacterMap copy(map);
        EXPECT_TRUE(copy == map);
        EXPECT_EQ(written(copy), text);
    }
}

// Each malformed block fails the whole section with the level-by-level stack, newest
// first, and leaves no pass.
TEST_F(ZaCMDMotionPassIOTest, MalformedBlocksReportTheirStack)
{
    const std::vector<std::string> interactive = {"E:Unable to read INTERACTIVE section.",
                                                  "E:Unable to read EXPR section.", "E:Unable to read BODY section.",
                                                  "E:Unable to read COPY_MOTION section."};
    const std::vector<std::string> explicitStack = {"E:Unable to read EXPLICIT section.",
                                                    "E:Unable to read EXPR section.",
                                                    "E:Unable to read BODY section.",
                                                    "E:Unable to read COPY_MOTION section."};
    struct Case
    {
        const char* name;
        const char* block;
        std::vector<std::string> inner;   // the block's own messages, newest first
        bool isExplicit;
    };
    const std::vector<Case> cases = {
        {"TYPE not first", "INTERACTIVE {\n  SOURCE_BODY: a\n  TYPE: rot\n}\n",
         {"E:TYPE must be the first entry in a INTERACTIVE section."}, false},
        {"BASE_ROTATION in trans", "INTERACTIVE {\n  TYPE: trans\n  BASE_ROTATION {\n    SCALING_PERCENT: 5\n  }\n}\n",
         {"E:BASE_ROTATION specified for \"trans\" expression."}, false},
        {"BASE_TRANSLATION in rot", "INTERACTIVE {\n  TYPE: rot\n  BASE_TRANSLATION {\n  }\n}\n",
         {"E:BASE_TRANSLATION specified for \"rot\" expression."}, false},
        {"TARGET_AXIS_MAPPING in trans", "INTERACTIVE {\n  TYPE: trans\n  TARGET_AXIS_MAPPING: X Y Z\n}\n",
         {"E:TARGET_AXIS_MAPPING specified for \"trans\" expression."}, false},
        {"two axis words", "INTERACTIVE {\n  TYPE: rot\n  TARGET_AXIS_MAPPING: X Y\n}\n",
         {"E:Unable to read TARGET_AXIS_MAPPING section.", "E:Expecting three values."}, false},
        {"lower-case axis word", "INTERACTIVE {\n  TYPE: orient\n  TARGET_AXIS_MAPPING: X y Z\n}\n",
         {"E:Unable to read TARGET_AXIS_MAPPING section.", "E:Invalid value \"y\" encountered."}, false},
        {"unknown composite type", "INTERACTIVE {\n  TYPE: tx\n  COMPOSITE {\n    TYPE: MULTIPLY\n  }\n}\n",
         {"E:Unable to read COMPOSITE section.", "E:Unable to read value for TYPE.",
          "E:Unknown composite type \"MULTIPLY\"."},
         false},
        {"bad composite percent", "INTERACTIVE {\n  TYPE: tx\n  COMPOSITE {\n    PERCENT: lots\n  }\n}\n",
         {"E:Unable to read COMPOSITE section.", "E:Unable to read value for PERCENT.",
          "E:Unable to read float value."},
         false},
        {"bad DOF offset", "INTERACTIVE {\n  TYPE: rz\n  OFFSET: abc\n}\n",
         {"E:Unable to read value for OFFSET.", "E:Unable to read float value."}, false},
        {"bad source position", "INTERACTIVE {\n  TYPE: pos\n  SOURCE_POSITION {\n    X: abc\n  }\n}\n",
         {"E:Unable to read \"SOURCE_POSITION\" section.", "E:Unable to read value for X.",
          "E:Unable to read float value."},
         false},
        {"bad target position", "INTERACTIVE {\n  TYPE: pos\n  TARGET_POSITION {\n    Y {\n      TYPE: BOTH\n    }\n  }\n}\n",
         {"E:Unable to read \"TARGET_POSITION\" section.", "E:Unable to read Y section.",
          "E:Unexpected value (BOTH) for TYPE."},
         false},
        {"bad parent offset", "INTERACTIVE {\n  TYPE: rot\n  PARENT_OFFSET {\n    Z: q\n  }\n}\n",
         {"E:Unable to read PARENT_OFFSET section.", "E:Unable to read value for Z.", "E:Unable to read float value."},
         false},
        {"bad global offset", "INTERACTIVE {\n  TYPE: orient\n  GLOBAL_OFFSET {\n    X: q\n  }\n}\n",
         {"E:Unable to read GLOBAL_OFFSET section.", "E:Unable to read value for X.", "E:Unable to read float value."},
         false},
        {"bad scaling", "INTERACTIVE {\n  TYPE: trans\n  GLOBAL_SCALING_PERCENT: much\n}\n",
         {"E:Unable to read value for GLOBAL_SCALING_PERCENT.", "E:Unable to read float value."}, false},
        {"bad base scaling", "INTERACTIVE {\n  TYPE: trans\n  BASE_TRANSLATION {\n    SCALING_PERCENT: x\n  }\n}\n",
         {"E:Unable to read BASE_TRANSLATION section.", "E:Unable to read value for SCALING_PERCENT.",
          "E:Unable to read float value."},
         false},
        {"bad use-source-body", "INTERACTIVE {\n  TYPE: rot\n  BASE_ROTATION {\n    USE_SOURCE_BODY: maybe\n  }\n}\n",
         {"E:Unable to read BASE_ROTATION section.", "E:Unable to read value for \"USE_SOURCE_BODY\"."}, false},
        {"unknown base entry", "INTERACTIVE {\n  TYPE: rot\n  BASE_ROTATION {\n    WEIGHT: 1\n  }\n}\n",
         {"E:Unable to read BASE_ROTATION section.", "E:Unexpected key word \"WEIGHT\"."}, false},
        {"bad deformer flag", "INTERACTIVE {\n  TYPE: pos\n  DEFORMER {\n    PASS_THROUGH: maybe\n  }\n}\n",
         {"E:Unable to read value for DEFORMER.", "E:Unable to read value for \"PASS_THROUGH\"."}, false},
        {"bad disabled", "INTERACTIVE {\n  TYPE: pos\n  DISABLED: maybe\n}\n",
         {"E:Unable to read value for \"DISABLED\"."}, false},
        {"bad relative-space flag", "INTERACTIVE {\n  TYPE: pos\n  TRANSFORM_IN_RELATIVE_BODY_SPACE: 7\n}\n",
         {"E:Unable to read value for \"TRANSFORM_IN_RELATIVE_BODY_SPACE\"."}, false},
        {"unknown entry", "INTERACTIVE {\n  TYPE: trans\n  WEIGHT: 1\n}\n", {"E:Unexpected key word \"WEIGHT\"."},
         false},
        {"failure after a complete expression",
         "INTERACTIVE {\n  TYPE: tx\n}\nINTERACTIVE {\n  TYPE: trans\n  WEIGHT: 1\n}\n",
         {"E:Unexpected key word \"WEIGHT\"."}, false},
        {"bad same-as-target goes on to a later failure",
         "INTERACTIVE {\n  TYPE: trans\n  SOURCE_BODY {\n    SAME_AS_TARGET: maybe\n  }\n  OFFSET: x\n}\n",
         {"E:Unable to read value for OFFSET.", "E:Unable to read float value.",
          "E:Unable to read value for \"SAME_AS_TARGET\"."},
         false},
        {"bad same-as-target stays an error under a later warning",
         "INTERACTIVE {\n  TYPE: rot\n  SOURCE_BODY {\n    SAME_AS_TARGET: maybe\n  }\n  TARGET_AXIS_MAPPING: Y X Z\n}\n",
         {"E:Unable to read SOURCE_BODY section.", "W:Invalid TARGET_AXIS_MAPPING specified, using X Y Z.",
          "E:Unable to read value for \"SAME_AS_TARGET\"."},
         false},
        {"unexpected entry in source body", "INTERACTIVE {\n  TYPE: trans\n  SOURCE_BODY {\n    NAME: a\n  }\n}\n",
         {"E:Unexpected key word \"NAME\"."}, false},
        {"unquoted explicit value", "EXPLICIT {\n  VALUE: rot = a.r\n}\n",
         {"E:Value for explicit expression must be delimited with double quotes."}, true},
        {"unclosed explicit value", "EXPLICIT {\n  VALUE: \"rot = a.r\n}\n",
         {"E:Value for explicit expression must be delimited with double quotes."}, true},
        {"empty explicit value", "EXPLICIT {\n  VALUE: \"\"\n}\n", {"E:No VALUE specified."}, true},
        {"explicit block without entries", "EXPLICIT {\n}\n", {"E:No VALUE specified."}, true},
        {"explicit not starting with VALUE", "EXPLICIT {\n  DISABLED: NO\n  VALUE: \"rx = a.rx\"\n}\n",
         {"E:Unexpected key word \"DISABLED\"."}, true},
        {"untyped explicit text", "EXPLICIT {\n  VALUE: \"(a.rx) = 1\"\n}\n",
         {"E:Unable to determine expression type from explicit expression \"(a.rx) = 1\"."}, true},
        {"TYPE inside EXPLICIT", "EXPLICIT {\n  VALUE: \"rx = a.rx\"\n  TYPE: rx\n}\n",
         {"E:Unexpected key word \"TYPE\"."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map.clear();
        ZtGlobalStatus().clear();
        readText(motionSection(c.block));
        std::vector<std::string> want(c.inner.rbegin(), c.inner.rend());
        const std::vector<std::string>& outer = c.isExplicit ? explicitStack : interactive;
        want.insert(want.end(), outer.begin(), outer.end());
        const std::vector<std::string> got = takeOldestFirst();
        EXPECT_TRUE(endsWithStack(got, want)) << describe(got);
        EXPECT_EQ(map.passCount(), 0);
    }
}

// A failed SOURCE_BODY block is reported and the entry read on: a later entry that tests
// the chain then finds the block's error newest and reports its own failure as well; one
// that does not adds nothing. The expression fails either way.
TEST_F(ZaCMDMotionPassIOTest, AFailedSourceBodyBlockFailsTheEntriesThatTestTheChainAfterIt)
{
    struct Case
    {
        const char* entries;
        std::vector<std::string> own;   // oldest first
    };
    const Case cases[] = {
        {"  GLOBAL_SCALING_PERCENT: 100\n", {"E:Unable to read value for GLOBAL_SCALING_PERCENT."}},
        {"  SOURCE_POSITION {\n    X: 1\n  }\n",
         {"E:Unable to read value for X.", "E:Unable to read \"SOURCE_POSITION\" section."}},
        {"  DEFORMER {\n    PASS_THROUGH: YES\n  }\n", {"E:Unable to read value for DEFORMER."}},
        {"  RELATIVE_SOURCE_BODY: hip\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        map.clear();
        ZtGlobalStatus().clear();
        readText(motionSection(std::string("INTERACTIVE {\n  TYPE: pos\n  SOURCE_BODY {\n    SAME: true\n  }\n") +
                               c.entries + "}\n"));
        std::vector<std::string> want = {"E:Unexpected key word \"SAME\"."};
        want.insert(want.end(), c.own.begin(), c.own.end());
        for (const char* outer : {"E:Unable to read INTERACTIVE section.", "E:Unable to read EXPR section.",
                                  "E:Unable to read BODY section.", "E:Unable to read COPY_MOTION section."})
            want.push_back(outer);
        const std::vector<std::string> got = takeOldestFirst();
        EXPECT_EQ(want, got) << describe(got);
        EXPECT_EQ(0, map.passCount());
    }
}

// Failures above the expression level.
TEST_F(ZaCMDMotionPassIOTest, MalformedSectionsReportTheirStack)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<std::string> want;   // oldest first
    };
    const std::vector<Case> cases = {
        {"body without target", "COPY_MOTION {\n  BODY {\n    EXPR {\n    }\n  }\n}\n",
         {"E:No TARGET body name is specified in BODY section.", "E:Unable to read BODY section.",
          "E:Unable to read COPY_MOTION section."}},
        {"unknown body entry", "COPY_MOTION {\n  BODY {\n    TARGET: a\n    SOURCE: b\n  }\n}\n",
         {"E:Unexpected key word \"SOURCE\".", "E:Unable to read BODY section.",
          "E:Unable to read COPY_MOTION section."}},
        {"unknown expr entry", "COPY_MOTION {\n  BODY {\n    TARGET: a\n    EXPR {\n      RULE: x\n    }\n  }\n}\n",
         {"E:Unexpected key word \"RULE\".", "E:Unable to read EXPR section.", "E:Unable to read BODY section.",
          "E:Unable to read COPY_MOTION section."}},
        {"unknown pass entry", "COPY_MOTION {\n  ACCURACY: 5\n}\n",
         {"E:Unexpected key word \"ACCURACY\".", "E:Unable to read COPY_MOTION section."}},
        {"bad pass disabled", "COPY_MOTION {\n  DISABLED: perhaps\n}\n",
         {"E:Invalid boolean value.", "E:Unable to read value for \"DISABLED\".",
          "E:Unable to read COPY_MOTION section."}},
        {"unquoted pass name", "COPY_MOTION {\n  PASS_NAME: Walk\n}\n",
         {"E:Unable to read value for PASS_NAME.", "E:Unable to read COPY_MOTION section."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map.clear();
        ZtGlobalStatus().clear();
        readText(c.text);
        const std::vector<std::string> got = takeOldestFirst();
        EXPECT_TRUE(endsWithStack(got, c.want)) << describe(got);
        EXPECT_EQ(map.passCount(), 0);
    }
}

// Where the reader puts what it reads.
TEST_F(ZaCMDMotionPassIOTest, RotKeepsSourceNameAndRightHandedMapping)
{
    readText(motionSection("INTERACTIVE {\n  TYPE: rot\n  SOURCE_BODY: lhip\n  TARGET_AXIS_MAPPING: Y -X Z\n}\n"));
    EXPECT_TRUE(takeMessages().empty());
    const ZaCMDMotionExpr& expr = onlyExpr();
    ASSERT_TRUE(expr.isRot());
    const ZaCMDRot& rot = static_cast<const ZaCMDRot&>(expr);
    EXPECT_EQ(rot.source.name, "lhip");
    EXPECT_EQ(rot.axisMap[0], ZaCMAxisMap::PlusY);
    EXPECT_EQ(rot.axisMap[1], ZaCMAxisMap::MinusX);
    EXPECT_EQ(rot.axisMap[2], ZaCMAxisMap::PlusZ);
}

TEST_F(ZaCMDMotionPassIOTest, LeftHandedMappingWarnsAndKeepsIdentity)
{
    readText(motionSection("INTERACTIVE {\n  TYPE: orient\n  TARGET_AXIS_MAPPING: Y X Z\n}\n"));
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"W:Invalid TARGET_AXIS_MAPPING specified, using X Y Z."});
    const ZaCMDOrient& orient = static_cast<const ZaCMDOrient&>(onlyExpr());
    ASSERT_TRUE(orient.isOrient());
    EXPECT_EQ(axisMapText(orient.axisMap), "X Y Z");
}

TEST_F(ZaCMDMotionPassIOTest, TypeWordsMakeTheirKinds)
{
    struct Case
    {
        const char* block;
        bool dof;
        int axis;
        bool translation;
        const char* attribute;   // null unless an attribute
        bool isExplicit;
    };
    const std::vector<Case> cases = {
        {"INTERACTIVE {\n  TYPE: tz\n}\n", true, 2, true, nullptr, false},
        {"INTERACTIVE {\n  TYPE: ry\n}\n", true, 1, false, nullptr, false},
        {"INTERACTIVE {\n  TYPE: Rx\n}\n", false, 0, false, "Rx", false},
        {"INTERACTIVE {\n  TYPE: blend\n}\n", false, 0, false, "blend", false},
        {"EXPLICIT {\n  VALUE: \"rx   = lhip.rx\"\n}\n", true, 0, false, nullptr, true},
        {"EXPLICIT {\n  VALUE: \" squash = 0.5 \"\n}\n", false, 0, false, "squash", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        map.clear();
        readText(motionSection(c.block));
        EXPECT_TRUE(takeMessages().empty());
        const ZaCMDMotionExpr& expr = onlyExpr();
        EXPECT_EQ(expr.isExplicit, c.isExplicit);
        if (c.dof) {
            ASSERT_TRUE(expr.isDOF());
            const ZaCMDDOF& dof = static_cast<const ZaCMDDOF&>(expr);
            EXPECT_EQ(dof.axis, c.axis);
            EXPECT_EQ(dof.isTranslation, c.translation);
        } else {
            ASSERT_TRUE(expr.isAttr());
            EXPECT_EQ(static_cast<const ZaCMDAttr&>(expr).attributeName, c.attribute);
        }
    }
    // The explicit text is kept whole.
    map.clear();
    readText(motionSection("EXPLICIT {\n  VALUE: \"rx = a.rx\\n+ 1\"\n}\n"));
    EXPECT_EQ(onlyExpr().explicitText, "rx = a.rx\n+ 1");
}

TEST_F(ZaCMDMotionPassIOTest, OffsetAliasesFillTheirTargets)
{
    // trans: GLOBAL_OFFSET and POST_OFFSET both fill postOffset channel by channel.
    readText(motionSection("INTERACTIVE {\n  TYPE: trans\n  GLOBAL_OFFSET {\n    X: 1\n    Y: 2\n  }\n"
                           "  POST_OFFSET {\n    Y: 5\n  }\n}\n"));
    {
        const ZaCMDTrans& trans = static_cast<const ZaCMDTrans&>(onlyExpr());
        EXPECT_EQ(trans.postOffset->x.value, 1.0f);
        EXPECT_EQ(trans.postOffset->y.value, 5.0f);
    }
    // pos: PRE_OFFSET becomes the source position; OFFSET the offset with its system.
    map.clear();
    readText(motionSection("INTERACTIVE {\n  TYPE: pos\n  PRE_OFFSET {\n    X: 3\n  }\n"
                           "  OFFSET {\n    COORDINATE_SYSTEM: Local\n    Z: 4\n  }\n}\n"));
    {
        const ZaCMDPos& pos = static_cast<const ZaCMDPos&>(onlyExpr());
        EXPECT_EQ(pos.sourcePosition->x.value, 3.0f);
        EXPECT_TRUE(pos.sourcePosition->x.specified);
        EXPECT_EQ(pos.offset->z.value, 4.0f);
        EXPECT_EQ(pos.coordinateSystem, "Local");
    }
    // orient: PRE_OFFSET becomes the global offset, POST_OFFSET the source orientation.
    map.clear();
    readText(motionSection("INTERACTIVE {\n  TYPE: orient\n  PRE_OFFSET {\n    Y: 7\n  }\n}\n"));
    EXPECT_EQ(static_cast<const ZaCMDOrient&>(onlyExpr()).globalOffset->y.value, 7.0f);
    // A DOF takes PARENT_OFFSET without error and keeps its default.
    map.clear();
    readText(motionSection("INTERACTIVE {\n  TYPE: tx\n  PARENT_OFFSET {\n    X: 9\n  }\n}\n"));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(static_cast<const ZaCMDDOF&>(onlyExpr()).parentOffset.isShared());
}

// POST_OFFSET of an orient moves the collected offset into the source orientation and
// clears it the way a vector clears: an expression it held stays.
TEST_F(ZaCMDMotionPassIOTest, OrientPostOffsetKeepsGlobalOffsetExpression)
{
    readText(motionSection("INTERACTIVE {\n  TYPE: orient\n  GLOBAL_OFFSET {\n    X {\n      VALUE: 2\n"
                           "      EXPRESSION: lhip.rx\n    }\n    Y: 1\n    Z: 1\n  }\n"
                           "  POST_OFFSET {\n    Y: 3\n  }\n}\n"));
    EXPECT_TRUE(takeMessages().empty());
    const ZaCMDOrient& orient = static_cast<const ZaCMDOrient&>(onlyExpr());
    EXPECT_EQ(orient.sourceOrientation->x.value, 2.0f);
    EXPECT_EQ(orient.sourceOrientation->y.value, 3.0f);
    EXPECT_EQ(orient.sourceOrientation->x.expression(), "lhip.rx");
    EXPECT_EQ(orient.globalOffset->x.expression(), "lhip.rx");
    EXPECT_EQ(orient.globalOffset->x.value, 0.0f);
    EXPECT_FALSE(orient.globalOffset->x.specified);
    EXPECT_FALSE(orient.globalOffset->y.specified);

    // The kept text is written back and reads back the same.
    const std::string once = written(map);
    EXPECT_NE(once.find("EXPRESSION: lhip.rx"), std::string::npos);
    ZaCharacterMap again;
    std::istringstream in(once);
    again.read(in, false);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(written(again), once);
}

TEST_F(ZaCMDMotionPassIOTest, PassLevel)
{
    // Bodies in file order, the same target twice, and an EXPR without entries.
    readText("COPY_MOTION {\n  PASS_NAME: \"Walk \\\"fast\\\"\"\n  BODY {\n    TARGET: a\n    EXPR {\n    }\n  }\n"
             "  BODY {\n    TARGET: a\n  }\n  DISABLED: YES\n}\n");
    EXPECT_TRUE(takeMessages().empty());
    ASSERT_EQ(map.passCount(), 1);
    const ZaCMDMotionPass& pass = *static_cast<ZaCMDMotionPass*>(map.pass(0));
    EXPECT_EQ(pass.name, "Walk \"fast\"");
    EXPECT_TRUE(pass.disabled);
    EXPECT_EQ(pass.bodySets.count(), 2);
    EXPECT_FALSE(pass.isEmpty());

    // An empty section at the end is dropped.
    map.clear();
    readText("COPY_MOTION {\n}\n");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(map.passCount(), 0);

    // An INTERACTIVE block without entries makes nothing.
    map.clear();
    readText(motionSection("INTERACTIVE {\n}\n"));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(onlyBody().exprs.count(), 0);
}

}  // namespace
