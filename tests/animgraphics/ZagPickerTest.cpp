// The pick table's growth and the draw stack, without a context.
#include "ZagPicker.h"

#include <gtest/gtest.h>

#include "ZagAnim.h"

namespace {

TEST(ZagPicker, TheTableGrowsByTwentyFiveSlots)
{
    // A fresh process: 250 slots, none registered yet.
    ASSERT_EQ(ZagPicker::entryCount, 0);
    EXPECT_EQ(ZagPicker::entries.count(), 250);
    ZagAnim anim;
    ZagPicker::pushDrawStack(&anim);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(ZagPicker::addBody(nullptr), i);
    EXPECT_EQ(ZagPicker::entries.count(), 250);
    EXPECT_EQ(ZagPicker::addBody(nullptr), 250);
    EXPECT_EQ(ZagPicker::entries.count(), 275);
    while (ZagPicker::entryCount < 275)
        ZagPicker::addBody(nullptr);
    EXPECT_EQ(ZagPicker::entries.count(), 275);
    ZagPicker::addBody(nullptr);
    EXPECT_EQ(ZagPicker::entries.count(), 300);
    EXPECT_EQ(ZagPicker::entries[0].anim, &anim);

    // Under a null entry the animation is null.
    ZagPicker::pushDrawStack(nullptr);
    const int n = ZagPicker::addBody(nullptr);
    EXPECT_EQ(ZagPicker::entries[n].anim, nullptr);
    ZagPicker::popDrawStack();
    ZagPicker::popDrawStack();
    EXPECT_EQ(ZagPicker::drawStack.count(), 0);
    EXPECT_EQ(ZagPicker::entries[n].depth, 3.4028235e38f);
}

}  // namespace
