// The session time limit: the seconds the board allows the caller, counted
// from the opening of the session on the platform's elapsed-time clock, so
// that neither midnight nor a change of the system's clock makes a session
// lose or gain time. The start as a time of day is kept as well, moved back
// one day when the clock has passed midnight since.
#pragma once

// Seconds still left; negative once the limit is passed.
double TimeLeft();

// When no time is left: CR LF, "Time expired.", and sets Aborted and
// LimitPassed.
void CheckTimeLimit();

// The moment (on the elapsed-time clock) at which the session's limit has
// passed, for the waits for a key; Platform::kNoDeadline when no session
// with a limit is open.
double SessionDeadline();

// The platform's elapsed-time clock.
double ElapsedSeconds();

// A limit counts as passed once the time used is above it; readings come
// in hundredths, so a wait for a limit lasts one hundredth past it.
inline constexpr double kClockTick = 0.01;
