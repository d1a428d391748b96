/*
 * Reads complete character maps from text and checks which names change when a suffix is added or
 * a variable is renamed. Each test builds its own map through readMap, runs the operation on it,
 * and then looks into the variables, passes and timecode rules for names that must change and
 * names that must not. The last test records the channels a visitor meets and so fixes the order
 * of the walk through passes and globals.
 */
#include "ZaCMDSuffixVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDVisitor.h"
#include "ZaCharacterMap.h"
#include "ZtSStream.h"

namespace {

// A map read from the text of a file (no includes); the chain must stay free of errors.
void readMap(ZaCharacterMap& map, const std::string& body)
{
    // These tests have no fixture to clear the shared status, so messages left by other tests are
    // dropped here before the read.
    ZtGlobalStatus().clear();
    // Kept in a named variable so that the pointer handed to the stream stays valid during the
    // whole read.
    const std::string text = Header + body;
    ZtISStream in(text.c_str());
    map.readFromStream(in, false);
    std::vector<std::string> got = takeMessages();
    // A failed ASSERT leaves only this helper, not the calling test. got[0] is evaluated only on
    // failure, when there is at least one message.
    ASSERT_TRUE(got.empty()) << got[0];
}

// The casts and indices are unchecked: pass must be the index of a COPY_MOTION pass, and body and
// expr must exist. In NamesMap, expressions 0, 1 and 2 of the first body are the explicit text,
// the orient and the rot.
ZaCMDMotionExpr* motionExpr(const ZaCharacterMap& map, int pass, int body, int expr)
{
    const ZaCMDMotionPass* p = static_cast<const ZaCMDMotionPass*>(map.pass(pass));
    return *p->bodySets[body]->exprs[expr];
}

// Every kind of name that the two suffixes reach, given both at once as include
// processing does.
const char* const NamesMap = R"(VARIABLE {
  NAME: gain
  TYPE: SCALAR
  VALUE {
    TYPE: EXPLICIT
    VALUE: 0
    EXPRESSION: gain * hip.rx + T:hip.rx
    DRIVER_EXPRESSION: hip.rx
  }
}
VARIABLE_GROUP {
  DESCRIPTION: "named"
  NAME: arms
  VARIABLE {
    NAME: elbow
    TYPE: SCALAR
    VALUE: 1
  }
  VARIABLE_GROUP {
    DESCRIPTION: "deeper"
  }
}
COPY_MOTION {
  BODY {
    TARGET: hip
    EXPR {
      EXPLICIT {
        VALUE: "rx = elbow * gain * T:knee.rx"
      }
      INTERACTIVE {
        TYPE: orient
        SOURCE_BODY: chest
        RELATIVE_TARGET_BODY: spine
      }
      INTERACTIVE {
        TYPE: rot
        SOURCE_BODY {
          SAME_AS_TARGET: true
        }
      }
    }
  }
}
APPLY_IK {
  BODY {
    TARGET: foot
    EXPR {
      INTERACTIVE {
        TYPE: orient
        SOURCE_BODY: ankle
        RELATIVE_TARGET_BODY: hip
        RELATIVE_SOURCE_BODY: pelvis
      }
      INTERACTIVE {
        TYPE: floor
      }
    }
  }
  BODY_TRANSFORM_WEIGHTS {
    NAME: foot
    WEIGHTS {
      RX 1
    }
  }
  UNAFFECTED_BODIES: toe
}
APPLY_TIMECODE {
  COPY_SOURCE_STREAM {
    TARGET_NAME: body
    TARGET_BODIES {
      head
    }
    SOURCE_NAME: master
  }
}
)";

TEST(AddSourceSuffix, OneSuffixForBothSides)
{
    ZaCharacterMap map;
    readMap(map, NamesMap);
    // With a single argument the suffix goes to source and target names alike.
    map.addSourceSuffix(ZtStr("_S"));

    const ZaCMDScalarVar* gain = map.globalVars.children[0]->asScalar();
    // Stops the test before a null pointer is used, should the first variable not be a scalar.
    ASSERT_NE(nullptr, gain);
    EXPECT_STREQ("gain_S", gain->name.chars());
    // The suffix goes to the name, not to the end of the term: hip.rx becomes hip_S.rx, and
    // T:hip.rx keeps its prefix and becomes T:hip_S.rx.
    EXPECT_STREQ("gain_S * hip_S.rx + T:hip_S.rx", gain->value.expression().chars());
    EXPECT_STREQ("hip.rx", gain->value.driverExpression().chars());   // drivers are left alone

    // A named group: its variables keep their names and are no references; only the
    // direct sub-group's DESCRIPTION takes the suffix.
    const ZaCMDVarGroup* arms = map.globalVars.children[1]->asGroup();
    ASSERT_NE(nullptr, arms);
    EXPECT_STREQ("arms", arms->name.chars());
    EXPECT_STREQ("named_S", arms->description.chars());
    EXPECT_STREQ("elbow", arms->children[0]->name.chars());
    EXPECT_STREQ("deeper", arms->children[1]->asGroup()->description.chars());

    const ZaCMDMotionPass* motion = static_cast<const ZaCMDMotionPass*>(map.pass(0));
    EXPECT_STREQ("hip_S", motion->bodySets[0]->targetName.chars());
    // Only names that refer to something renamed may change: gain is a global variable and knee a
    // body, but elbow sits in the named group and kept its name, so a suffix here would break the
    // reference.
    EXPECT_STREQ("rx = elbow * gain_S * T:knee_S.rx", motionExpr(map, 0, 0, 0)->explicitText.chars());
    const ZaCMDOrient* orient = static_cast<const ZaCMDOrient*>(motionExpr(map, 0, 0, 1));
    EXPECT_STREQ("chest_S", orient->source.name.chars());
    EXPECT_STREQ("spine_S", orient->relativeTargetBody.chars());   // a target body, as for IK goals
    const ZaCMDRot* rot = static_cast<const ZaCMDRot*>(motionExpr(map, 0, 0, 2));
    // SAME_AS_TARGET leaves the source name null, and it has to stay null; a suffix added to it
    // would make up a body called "_S".
    EXPECT_TRUE(rot->source.name.isNull());

    // Passes are numbered in the order of the text, so APPLY_IK, after COPY_MOTION, is pass 1.
    const ZaCMDIKPass* ik = static_cast<const ZaCMDIKPass*>(map.pass(1));
    EXPECT_STREQ("foot_S", ik->bodySets[0]->targetName.chars());
    const ZaCMDIOrient* goal = static_cast<const ZaCMDIOrient*>(*ik->bodySets[0]->exprs[0]);
    EXPECT_STREQ("ankle_S", goal->source.name.chars());
    EXPECT_STREQ("hip_S", goal->relativeTargetBody.chars());
    EXPECT_STREQ("pelvis_S", goal->relativeSourceBody.chars());
    EXPECT_STREQ("foot_S", ik->transformWeights[0]->bodyName.chars());
    EXPECT_STREQ("toe_S", ik->unaffectedBodies[0]->chars());

    const ZaCMTimecodeStreamRule* rule = map.timecodeRules[0];
    EXPECT_STREQ("body_S", rule->targetName.chars());
    EXPECT_STREQ("head_S", rule->targetBodies[0].chars());
    // The source stream keeps its name, while the target stream and its bodies take the suffix.
    EXPECT_STREQ("master", rule->sourceName.chars());
}

TEST(AddSourceSuffix, EmptyTargetSuffixTouchesSourceNamesOnly)
{
    ZaCharacterMap map;
    readMap(map, NamesMap);
    // The first suffix is for source names and the second for target names. In one expression
    // hip.rx therefore changes while T:hip.rx does not, and the variable gain goes with the source
    // side.
    map.addSourceSuffix(ZtStr("_s"), ZtStr(""));

    EXPECT_STREQ("gain_s * hip_s.rx + T:hip.rx",
                 map.globalVars.children[0]->asScalar()->value.expression().chars());
    EXPECT_STREQ("rx = elbow * gain_s * T:knee.rx", motionExpr(map, 0, 0, 0)->explicitText.chars());
    const ZaCMDIKPass* ik = static_cast<const ZaCMDIKPass*>(map.pass(1));
    EXPECT_STREQ("foot", ik->bodySets[0]->targetName.chars());
    EXPECT_STREQ("hip", static_cast<const ZaCMDIOrient*>(*ik->bodySets[0]->exprs[0])->relativeTargetBody.chars());
    EXPECT_STREQ("toe", ik->unaffectedBodies[0]->chars());
    EXPECT_STREQ("body", map.timecodeRules[0]->targetName.chars());
}

// Channel expressions of every pass and of the globals, and vector expressions, are
// renamed; a name that only looks like the variable is not.
TEST(RenameVisitors, RenameOneVariableEverywhere)
{
    ZaCharacterMap map;
    readMap(map, R"(VARIABLE {
  NAME: w
  TYPE: SCALAR
  VALUE {
    TYPE: EXPLICIT
    VALUE: 0
    EXPRESSION: w * w2
    DRIVER_EXPRESSION: w
  }
}
VARIABLE {
  NAME: aim
  TYPE: VECTOR
  VALUE {
    TYPE: EXPLICIT
    EXPRESSION: w.pos + T:w.pos
    X: 0
    Y: 0
    Z: 0
  }
}
COPY_MOTION {
  BODY {
    TARGET: hip
    EXPR {
      INTERACTIVE {
        TYPE: tx
        SOURCE_BODY: hip
        OFFSET {
          TYPE: EXPLICIT
          VALUE: 0
          EXPRESSION: 2 * w
        }
      }
    }
  }
}
)");
    // Collected before the visitors are built, since both take the list. It holds pointers to the
    // map's variables, so the map has to outlive it.
    ZtDArray<ZaCMDVarBase*> variables;
    map.collectVariables(variables);
    const ZtStr oldName("w");
    const ZtStr newName("v");
    RenameVarChannelVisitor channels(oldName, newName, variables);
    map.visitChannels(channels);
    // A second visitor is needed because the expression of a vector variable belongs to the
    // variable as a whole and is not reached as a channel.
    RenameVarComplexVarExprVisitor vectors(oldName, newName, variables);
    map.visitVarKinds(vectors);

    const ZaCMDScalarVar* w = map.globalVars.children[0]->asScalar();
    // Names are matched whole: w becomes v, but w2 stays.
    EXPECT_STREQ("v * w2", w->value.expression().chars());
    EXPECT_STREQ("w", w->value.driverExpression().chars());
    EXPECT_STREQ("v.pos + T:v.pos", map.globalVars.children[1]->asVector()->expression.chars());
    const ZaCMDDOF* dof = static_cast<const ZaCMDDOF*>(motionExpr(map, 0, 0, 0));
    EXPECT_STREQ("2 * v", dof->postOffset->x.expression().chars());
}

// Records the expression of every channel the walk visits.
class ChannelRecorder : public ZaCMDConstChannelVisitor
{
public:
    // Keeps the number stored in the channel, in the order of the calls, so that seen shows the
    // path of the walk.
    void visit(const ZaCMDChannelValue& channel) override { seen.push_back(channel.value); }
    std::vector<float> seen;
};

TEST(MapWalk, ChannelsInPassOrderGlobalsLast)
{
    ZaCharacterMap map;
    readMap(map, R"(VARIABLE {
  NAME: last
  TYPE: SCALAR
  VALUE: 9
}
COPY_MOTION {
  BODY {
    TARGET: hip
    EXPR {
      INTERACTIVE {
        TYPE: trans
        SOURCE_BODY: hip
        SCALING_PERCENT: 7
        COMPOSITE {
          TYPE: ADD
          PERCENT: 8
        }
      }
    }
  }
}
DEFINE_VARIABLES {
  VARIABLE {
    NAME: middle
    TYPE: SCALAR
    VALUE: 5
  }
}
)");
    ChannelRecorder recorder;
    // The global variable stands first in the text but must be visited last. Its 9, the 5 of the
    // pass variable, the scaling of 7 and the percent of 8 are all different, so each can be
    // recognised in the recorded list. The 100 is not in the text; it is a default.
    map.visitChannels(recorder);
    // Eleven channels of the translation (scaling 7, base scaling 100 last), its
    // percent, the pass variable, the global variable.
    const std::vector<float> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 100, 8, 5, 9};
    // Exact comparison is fine here, as small whole numbers are held exactly in a float.
    EXPECT_EQ(expected, recorder.seen);
}

}  // namespace
