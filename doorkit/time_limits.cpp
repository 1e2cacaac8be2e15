#include "doorkit/time_limits.h"

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/platform.h"

namespace {

constexpr double kOneDay = 86400.0;

// A clock reading below the start means midnight has passed since the
// session opened: move the start back one day, once. The time used does
// not depend on it.
void CorrectForMidnight() {
  if (ClockSeconds() < DoorSession.StartTime) DoorSession.StartTime -= kOneDay;
}

}  // namespace

double ElapsedSeconds() { return CurrentPlatform().ElapsedSeconds(); }

double TimeLeft() {
  CorrectForMidnight();
  return DoorSession.DoorInfo.TimeLimit - (ElapsedSeconds() - DoorSession.StartElapsed);
}

void CheckTimeLimit() {
  CorrectForMidnight();
  if (TimeLeft() < 0) {
    NewLine();
    WriteLine("Time expired.");
    DoorSession.Aborted = true;
    DoorSession.LimitPassed = true;
  }
}

double SessionDeadline() {
  if (!DoorSession.TimeLimitArmed) return Platform::kNoDeadline;
  const double deadline = DoorSession.StartElapsed + DoorSession.DoorInfo.TimeLimit + kClockTick;
  return deadline == deadline ? deadline : Platform::kNoDeadline;  // NaN: no limit to wait for
}
