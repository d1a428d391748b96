#include "ZtNameIndex.h"

#include <gtest/gtest.h>

#include "ZtStr.h"

TEST(ZtNameIndex, NamesCompareAsStringsDo)
{
    ZtNameIndex<int> index;
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(index.addFirst(ZtStr("hip"), 1));
    EXPECT_FALSE(index.addFirst("hip", 2));   // the first stays
    EXPECT_EQ(1, *index.find("hip"));
    index.set("hip", 3);                      // set replaces
    EXPECT_EQ(3, *index.find(ZtStr("hip")));
    EXPECT_EQ(nullptr, index.find("Hip"));    // case counts

    // Null and empty are different names; a null pointer is the null name.
    EXPECT_EQ(nullptr, index.find(ZtStr()));
    index.set(ZtStr(""), 4);
    EXPECT_EQ(nullptr, index.find(static_cast<const char*>(nullptr)));
    index.set(ZtStr(), 5);
    EXPECT_EQ(5, *index.find(static_cast<const char*>(nullptr)));
    EXPECT_EQ(4, *index.find(""));

    // The text ends at its first zero character, as string comparison has it.
    const ZtStr embedded("ab\0cd", 5);
    EXPECT_TRUE(embedded == "ab");
    index.set("ab", 6);
    EXPECT_EQ(6, *index.find(embedded));

    index.at("knee") += 7;
    EXPECT_EQ(7, *index.find("knee"));
    index.erase(ZtStr());
    EXPECT_EQ(nullptr, index.find(ZtStr()));
    index.erase("hip");
    EXPECT_EQ(nullptr, index.find("hip"));
    index.clear();
    EXPECT_TRUE(index.empty());
}

TEST(ZtSlotNameIndex, AnswersTheLowestSlotOfAName)
{
    ZtSlotNameIndex index;
    EXPECT_EQ(-1, index.first("hip"));
    index.add(ZtStr("hip"), 7);
    index.add(ZtStr("hip"), 3);
    index.add(ZtStr(), 5);
    EXPECT_EQ(3, index.first("hip"));
    EXPECT_EQ(5, index.first(ZtStr()));
    EXPECT_EQ(-1, index.first(""));
    index.remove(ZtStr("hip"), 3);
    EXPECT_EQ(7, index.first(ZtStr("hip")));
    index.remove(ZtStr("hip"), 4);   // not there: nothing changes
    EXPECT_EQ(7, index.first("hip"));
    index.remove(ZtStr("hip"), 7);
    EXPECT_EQ(-1, index.first("hip"));
}
