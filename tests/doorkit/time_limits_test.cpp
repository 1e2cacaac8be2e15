// The session time limit and its midnight correction.
#include "doorkit/time_limits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "doorkit/door_session.h"
#include "tests/support/door_test_support.h"

namespace {

// Times of day are seconds since midnight. Noon leaves 43200 seconds until the next one, so cases
// of up to an hour stay within one day.
constexpr double kNoon = 12 * 3600.0;
const std::string kExpired = "\r\nTime expired.\r\n";

class TimeLimitTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDoorKit(platform_); }

  // The session opens at the time of day `start`.
  void Start(double start, double limit) {
    // The clock is set before the elapsed time is read, so that StartTime and StartElapsed name
    // the same moment. Going back to an earlier time of day counts as passing midnight, so a
    // second Start in one test needs a new StartElapsed.
    platform_.SetClock(start);
    DoorSession.StartTime = start;
    DoorSession.StartElapsed = platform_.ElapsedSeconds();
    DoorSession.DoorInfo.TimeLimit = limit;
  }

  ScriptedPlatform platform_;
};

TEST_F(TimeLimitTest, ExpiresOnlyOnceTheLimitIsPassed) {
  // Using up the limit exactly does not expire the session: 600 of 600 passes, as does 0 of 0. A
  // limit of -1 is exceeded before any time is used.
  const struct {
    double limit;
    double used;
    bool expires;
  } cases[] = {
      {600, 599.5, false}, {600, 600, false}, {600, 600.01, true},    {0, 0, false},
      {0, 0.01, true},     {-1, 0, true},     {3600, 3599.99, false}, {3600, 3600.01, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", used " << c.used);
    // The cases share one session, and an aborted session sends nothing, so a case that follows an
    // expiry has to start with the flag cleared.
    DoorSession.Aborted = false;
    platform_.ClearOutput();
    Start(kNoon, c.limit);
    platform_.SetClock(kNoon + c.used);
    CheckTimeLimit();
    EXPECT_EQ(DoorSession.Aborted, c.expires);
    EXPECT_EQ(platform_.Output(), c.expires ? kExpired : "");
    EXPECT_DOUBLE_EQ(DoorSession.StartTime, kNoon) << "no midnight passed";
  }
}

TEST_F(TimeLimitTest, TimeLeftIsTheLimitLessTheTimeUsed) {
  Start(kNoon, 600);
  platform_.SetClock(kNoon + 100.25);
  EXPECT_NEAR(TimeLeft(), 499.75, 1e-6);
  platform_.SetClock(kNoon + 700);
  // The result is not held at zero: 600 - 700 gives -100.
  EXPECT_NEAR(TimeLeft(), -100, 1e-6);
  EXPECT_FALSE(DoorSession.Aborted) << "TimeLeft only computes";
  EXPECT_EQ(platform_.Output(), "");
}

TEST_F(TimeLimitTest, MidnightMovesTheStartBackOneDayOnce) {
  Start(23 * 3600 + 55 * 60, 600);  // 23:55:00

  platform_.SetClock(4 * 60);  // 00:04:00, 540 seconds used
  CheckTimeLimit();
  EXPECT_FALSE(DoorSession.Aborted);
  // 23:55 is 86100, and 86100 - 86400 = -300. From there 00:04 is 240 + 300 = 540 seconds, which
  // leaves 60 of the 600.
  EXPECT_DOUBLE_EQ(DoorSession.StartTime, -300);
  EXPECT_NEAR(TimeLeft(), 60, 1e-6);
  EXPECT_DOUBLE_EQ(DoorSession.StartTime, -300) << "corrected once only";

  platform_.SetClock(5 * 60 + 30);  // 00:05:30, 630 seconds used
  CheckTimeLimit();
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(platform_.Output(), kExpired);
  EXPECT_DOUBLE_EQ(DoorSession.StartTime, -300);
}

TEST_F(TimeLimitTest, TimeLeftAloneAppliesTheMidnightCorrection) {
  Start(86000, 1000);
  // 400 seconds before midnight and 100 after it. No CheckTimeLimit call comes first, so TimeLeft
  // has to make the correction itself.
  platform_.SetClock(100);  // 500 seconds used
  EXPECT_NEAR(TimeLeft(), 500, 1e-6);
  EXPECT_DOUBLE_EQ(DoorSession.StartTime, 86000 - 86400);
}

// The time used comes from the elapsed-time clock: a session never loses a
// day, however often the time of day passes midnight or comes back to the
// time of the start.
TEST_F(TimeLimitTest, NoDayIsLostWhenTheClockComesRound) {
  const struct {
    const char* what;
    double start;
    double limit;
    int hours;  // one-hour steps of the clock
    bool expires;
  } cases[] = {
      {"noon, a whole day", kNoon, 3600, 24, true},
      {"noon, two whole days, an eight-day limit", kNoon, 8 * 86400.0, 48, false},
      {"23:30, a whole day and an hour", 23 * 3600 + 1800, 86400, 25, true},
      {"23:30, 23 hours of a day's limit", 23 * 3600 + 1800, 86400, 23, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession.Aborted = false;
    platform_.ClearOutput();
    Start(c.start, c.limit);
    for (int h = 1; h <= c.hours; ++h) {
      // The remainder keeps the clock within a day: 23:30 plus an hour is 88200, set as 1800.
      // After 24 steps from noon the time of day equals the start again, yet 86400 seconds are
      // used.
      platform_.SetClock(std::fmod(c.start + h * 3600.0, 86400.0));
      CheckTimeLimit();
    }
    EXPECT_EQ(DoorSession.Aborted, c.expires);
    EXPECT_NEAR(TimeLeft(), c.limit - c.hours * 3600.0, 1e-6);
  }
}

TEST_F(TimeLimitTest, CheckInAnAbortedSessionSendsNothing) {
  DoorSession.Aborted = true;
  // Start leaves Aborted as it is, and 20 seconds of a limit of 10 would otherwise send the expiry
  // message.
  Start(kNoon, 10);
  platform_.SetClock(kNoon + 20);
  CheckTimeLimit();
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(platform_.Output(), "");
}

}  // namespace
