// The Carbon layer: ticks, microseconds and delays on the replaceable clock,
// local time and its asctime text, the event queue, memory blocks.
#include <gtest/gtest.h>

#include "platform/carbon/Carbon.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/ScriptedEvents.h"

#include <ctime>

namespace {

using orv::carbon::CurrentClock;
using orv::carbon::SystemClock;

// Local time is read in UTC for the tests that print it.
class UtcScope {
 public:
  // The member is constructed before this body runs, so tzset() already finds TZ set to UTC when
  // it re-reads the variable.
  UtcScope() : fEnv("TZ", "UTC") { ::tzset(); }
  ~UtcScope() { ::tzset(); }

 private:
  orv_test::EnvironmentScope fEnv;
};

TEST(CarbonClockTest, TicksAndMicrosecondsComeFromTheInstalledClock) {
  struct Row {
    std::int64_t micro;
    UInt32 ticks;
  };
  // A tick is 1/60 s: 16666.67 microseconds.
  const Row rows[] = {{0, 0}, {16666, 0}, {16667, 1}, {1000000, 60}, {0x1234567890LL, 4691249}};
  // The last row needs more than 32 bits: 0x1234567890 is 78187493520 microseconds, or 4691249.6
  // ticks, which must truncate to 4691249. Its hi word is 0x12 and its lo word 0x34567890.
  for (const Row& row : rows) {
    orv_test::FakeClock clock(row.micro);
    EXPECT_EQ(TickCount(), row.ticks) << row.micro;
    UnsignedWide wide{};
    Microseconds(&wide);
    // hi is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ((std::uint64_t(wide.hi) << 32) | wide.lo, std::uint64_t(row.micro));
  }
  // Each fake clock ended with its loop pass, so the system clock must be current again.
  EXPECT_EQ(&CurrentClock(), &SystemClock());
}

TEST(CarbonClockTest, DelayAdvancesAFakeClockAtOnceToTheTickAsked) {
  struct Row {
    std::int64_t start;
    UInt32 ticks;
  };
  // From 0, one tick needs 16667 microseconds; a wait cut down to 16666 would still read tick 0
  // and fail. The start at 16000 lies inside tick 0, off any tick boundary.
  const Row rows[] = {{0, 0}, {0, 1}, {0, 6}, {16000, 1}, {5000000, 600}};
  for (const Row& row : rows) {
    orv_test::FakeClock clock(row.start);
    const UInt32 before = TickCount();
    UInt32 final = 0;
    Delay(row.ticks, &final);
    // final is the tick count at the end of the wait, not its length: 5000000 microseconds is tick
    // 300, so a delay of 600 ends at 900.
    EXPECT_EQ(final, before + row.ticks) << row.start << " + " << row.ticks;
    EXPECT_EQ(TickCount(), final);
    // The wall time moved by the same amount.
    EXPECT_EQ(clock.WallMicroseconds() - orv_test::FakeClock::kDefaultWall,
              clock.MonotonicMicroseconds() - row.start);
  }
}

TEST(CarbonClockTest, TheSystemClockRunsAndDelaysForReal) {
  orv::carbon::Clock& clock = SystemClock();
  const std::int64_t before = clock.MonotonicMicroseconds();
  const UInt32 ticks = TickCount();
  UInt32 final = 0;
  Delay(1, &final);
  // Only a lower bound holds here, since a real sleep may overrun.
  EXPECT_GE(final, ticks + 1);
  EXPECT_GE(clock.MonotonicMicroseconds(), before);
  // The wall clock is the machine's.
  EXPECT_NEAR(double(clock.WallMicroseconds()) / 1e6, double(std::time(nullptr)), 5.0);
}

TEST(CarbonClockTest, LocalTimeAndItsAsctimeTextFollowTheWallTime) {
  UtcScope utc;
  orv_test::FakeClock clock;
  const orv::carbon::LocalDateTime now = orv::carbon::LocalNow();
  EXPECT_EQ(now.year, 2001);
  EXPECT_EQ(now.month, 2);
  EXPECT_EQ(now.day, 3);
  // 6 is Saturday, matching the "Sat" in the text below.
  EXPECT_EQ(now.weekday, 6);
  EXPECT_EQ(now.hour, 4);
  EXPECT_EQ(now.minute, 5);
  EXPECT_EQ(now.second, 6);
  EXPECT_EQ(now.microsecond, 789000);
  EXPECT_EQ(orv::carbon::AsctimeNow(), "Sat Feb  3 04:05:06 2001\n");
  // One day. The LL suffix makes the product 64-bit; 86400000000 would overflow a 32-bit int.
  clock.Advance(86400LL * 1000000);
  EXPECT_EQ(orv::carbon::AsctimeNow(), "Sun Feb  4 04:05:06 2001\n");
  clock.SetWall(-1);  // a microsecond before 1970
  // The split into seconds must round down: -1 becomes second -1 plus 999999 microseconds. Plain
  // division would give second 0, in 1970, with a negative remainder.
  EXPECT_EQ(orv::carbon::LocalNow().year, 1969);
  EXPECT_EQ(orv::carbon::LocalNow().microsecond, 999999);
}

TEST(CarbonEventsTest, WaitNextEventTakesScriptedEventsByMaskAndNoneWithoutASource) {
  orv_test::FakeClock clock;
  EventRecord event{};
  // Preset to something other than nullEvent, so the check after the call proves that the record
  // was written.
  event.what = keyDown;
  EXPECT_FALSE(WaitNextEvent(everyEvent, &event, 0, nullptr));
  EXPECT_EQ(event.what, nullEvent);
  {
    orv_test::ScriptedEvents events;
    events.Add(mouseDown).Add(keyDown, '.', cmdKey).Add(updateEvt);
    // The mouseDown queued ahead is passed over by the mask, yet must stay queued for the
    // everyEvent call further down.
    EXPECT_TRUE(WaitNextEvent(keyDownMask, &event, 0, nullptr));
    EXPECT_EQ(event.what, keyDown);
    EXPECT_EQ(event.message & charCodeMask, UInt32('.'));
    EXPECT_EQ(event.modifiers, cmdKey);
    EXPECT_FALSE(WaitNextEvent(keyDownMask, &event, 0, nullptr));
    EXPECT_TRUE(WaitNextEvent(everyEvent, &event, 0, nullptr));
    EXPECT_EQ(event.what, mouseDown);
    // Three events were added and two taken, which leaves updateEvt.
    EXPECT_EQ(events.Remaining(), 1u);
  }
  // The source is gone with its scope; an empty queue waits its sleep on the clock.
  const UInt32 before = TickCount();
  // The fake clock from the top of the test is still installed, so these 10 ticks pass without a
  // real wait.
  EXPECT_FALSE(WaitNextEvent(everyEvent, &event, 10, nullptr));
  EXPECT_EQ(TickCount(), before + 10);
  EXPECT_EQ(event.when, before + 10);
}

TEST(CarbonMemoryTest, NewPtrGivesBlocksAndMemErrorTellsWhenItCannot) {
  struct Row {
    Size bytes;
    bool allocated;
  };
  // Zero bytes must still give a non-null block. The last size is -2^40, whose low 32 bits are
  // zero: a check on a narrowed size would mistake it for that valid request.
  const Row rows[] = {{0, true}, {100, true}, {-1, false}, {Size(-1) << 40, false}};
  for (const Row& row : rows) {
    Ptr block = NewPtr(row.bytes);
    EXPECT_EQ(block != nullptr, row.allocated) << row.bytes;
    EXPECT_EQ(MemError(), row.allocated ? noErr : memFullErr) << row.bytes;
    // Touches the last byte to show that the full size is usable; a block of zero bytes has none
    // to touch.
    if (block != nullptr && row.bytes > 0) block[row.bytes - 1] = 1;
    // block is null in the refused rows, and disposing of it must still reset MemError() to noErr.
    DisposePtr(block);
    EXPECT_EQ(MemError(), noErr);
  }
}

TEST(CarbonMemoryTest, TheGateRefusesTheChosenAllocationOnly) {
  orv_test::RefusedAllocation refuse(2);
  Ptr first = NewPtr(8);
  Ptr second = NewPtr(8);
  // Read before the third NewPtr, whose success would replace the error with noErr.
  EXPECT_EQ(MemError(), memFullErr);
  Ptr third = NewPtr(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // The refused request is counted too.
  EXPECT_EQ(refuse.Seen(), 3);
  DisposePtr(first);
  DisposePtr(third);
}

TEST(CarbonMemoryTest, HandlesKeepTheirSizeClearingAndLockState) {
  Handle h = NewHandleClear(16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 16);
  EXPECT_EQ((*h)[15], 0);
  EXPECT_EQ(HGetState(h), 0);
  HLock(h);
  // The cast matters: HGetState returns a signed byte, so the lock bit 0x80 reads as -128, not
  // 128.
  EXPECT_EQ(HGetState(h), SInt8(0x80));
  HUnlock(h);
  EXPECT_EQ(HGetState(h), 0);
  DisposeHandle(h);
  // Created after h, so the first allocation it counts is the NewHandle below.
  orv_test::RefusedAllocation refuse(1);
  EXPECT_EQ(NewHandle(8), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
}

TEST(CarbonQuickDrawTest, StandardColourTablesAndNewPixelMaps) {
  struct Row {
    SInt16 id;
    int entries;  // 0: no such table
  };
  for (const Row& row : {Row{33, 2}, Row{36, 16}, Row{40, 256}, Row{34, 0}}) {
    CTabHandle table = GetCTable(row.id);
    ASSERT_EQ(table != nullptr, row.entries > 0) << row.id;
    if (table == nullptr) continue;
    // ctSize is the last index, not the count: 255 for the 256 entries of table 40.
    EXPECT_EQ((*table)->ctSize + 1, row.entries);
    EXPECT_EQ((*table)->ctTable[row.entries - 1].value, row.entries - 1);
    DisposeCTable(table);
  }
  // Table 33 is white, then black.
  CTabHandle bits = GetCTable(33);
  EXPECT_EQ((*bits)->ctTable[0].rgb.red, 0xFFFF);
  EXPECT_EQ((*bits)->ctTable[1].rgb.blue, 0);
  DisposeCTable(bits);
  EXPECT_NE(GetCTSeed(), GetCTSeed());

  PixMapHandle pm = NewPixMap();
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ((*pm)->baseAddr, nullptr);
  ASSERT_NE((*pm)->pmTable, nullptr);
  // By the same rule, -1 means a table with no entries.
  EXPECT_EQ((**(*pm)->pmTable).ctSize, -1);
  DisposePixMap(pm);
  // Refusing the table refuses the pixel map, leaking nothing.
  orv_test::RefusedAllocation refuse(2);
  EXPECT_EQ(NewPixMap(), nullptr);
}

}  // namespace
