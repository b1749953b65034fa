// The clock and the input state the host sets.
#include <gtest/gtest.h>

#include "support/test_port.h"
#include "toolbox/events.h"
#include "toolbox/tbhost.h"

namespace {

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override { TBUseVirtualClock(true); }
  void TearDown() override { TBUseVirtualClock(false); }
};

TEST_F(VirtualClock, MovesOnlyWhenTheHostMovesIt) {
  TBSetTickCount(1000);
  EXPECT_EQ(TickCount(), 1000u);
  EXPECT_EQ(TickCount(), 1000u);
  TBAdvanceTicks(120);
  EXPECT_EQ(TickCount(), 1120u);
  // The count is unsigned and wraps, as the idle refresh's comparison expects.
  TBSetTickCount(0xFFFFFFF0u);
  TBAdvanceTicks(0x20);
  EXPECT_EQ(TickCount(), 0x10u);
}

TEST(RealClock, NeverRunsBackwardsAndStartsWhereRealTimeIs) {
  TBUseVirtualClock(false);
  const UInt32 first = TickCount();
  const UInt32 second = TickCount();
  EXPECT_LE(first, second);
  TBUseVirtualClock(true);  // switching over keeps the count
  EXPECT_GE(TickCount(), second);
  TBUseVirtualClock(false);
}

TEST(Input, ButtonAndStillDownReportTheHostState) {
  TBSetButtonState(true);
  EXPECT_TRUE(Button());
  EXPECT_TRUE(StillDown());
  TBSetButtonState(false);
  EXPECT_FALSE(Button());
  EXPECT_FALSE(StillDown());
  EXPECT_FALSE(WaitMouseUp());
}

TEST(Input, GetMouseIsInTheCurrentPortsCoordinates) {
  TBSetMouseLocation(Point{25, 40});  // v 25, h 40
  SetPort(nullptr);
  Point p;
  GetMouse(&p);  // no port: global coordinates
  EXPECT_EQ(p.h, 40);
  EXPECT_EQ(p.v, 25);
  tbtest::TestPort port(10, 10, 100, 200);  // a GWorld's bounds are its global plane
  GetMouse(&p);
  EXPECT_EQ(p.h, 140);
  EXPECT_EQ(p.v, 225);
  SetOrigin(0, 0);
  GetMouse(&p);
  EXPECT_EQ(p.h, 40);
  EXPECT_EQ(p.v, 25);
}

}  // namespace
