#include "ZaCMDVarGroup.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ZaCMDVarGroupTest, CopiesAreDeepAndWriteNestedGroups)
{
    ZaCMDVarGroup inner("legs");
    inner.description = "leg gains";
    ZaCMDVarGroup outer;
    outer.description = "all";
    ZaCMDVarGroup innermost;
    innermost.description = "";
    outer.addGroup(inner)->addGroup(innermost);

    ZaCMDVarGroup copy(outer);
    EXPECT_TRUE(copy == outer);
    EXPECT_TRUE(copy.isValid());
    ASSERT_EQ(1, copy.childCount());
    EXPECT_NE(outer.children[0], copy.children[0]);
    copy.children[0]->asGroup()->description = "changed";
    EXPECT_FALSE(copy == outer);
    EXPECT_STREQ("leg gains", outer.children[0]->asGroup()->description.chars());

    std::ostringstream out;
    outer.write(out);
    EXPECT_EQ("VARIABLE_GROUP {\n"
              "  DESCRIPTION: \"all\"\n"
              "  VARIABLE_GROUP {\n"
              "    DESCRIPTION: \"leg gains\"\n"
              "    NAME: legs\n"
              "    VARIABLE_GROUP {\n"
              "      DESCRIPTION: \"\"\n"
              "    }\n"
              "  }\n"
              "}\n",
              out.str());
    // A group without a description cannot be written completely: the stream fails.
    std::ostringstream bad;
    ZaCMDVarGroup().write(bad);
    EXPECT_TRUE(bad.fail());

    copy.assign(copy);
    EXPECT_EQ(1, copy.childCount());
    copy.clear();
    EXPECT_FALSE(copy.hasChildren());
    EXPECT_TRUE(copy.name.isNull());
    EXPECT_FALSE(copy.hasVariable("legs"));   // group names are not variables
}

}  // namespace
