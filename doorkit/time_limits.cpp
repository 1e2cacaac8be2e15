#include "doorkit/time_limits.h"

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"

namespace {

constexpr double kOneDay = 86400.0;

// A clock reading below the start means midnight has passed since the
// session opened: move the start back one day, once.
void CorrectForMidnight() {
  if (ClockSeconds() < DoorSession.StartTime) DoorSession.StartTime -= kOneDay;
}

}  // namespace

double TimeLeft() {
  CorrectForMidnight();
  const double now = ClockSeconds();
  return DoorSession.DoorInfo.TimeLimit - (now - DoorSession.StartTime);
}

void CheckTimeLimit() {
  CorrectForMidnight();
  if (TimeLeft() < 0) {
    NewLine();
    WriteLine("Time expired.");
    DoorSession.Aborted = true;
  }
}
