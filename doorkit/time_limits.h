// The session time limit: the seconds the board allows the caller, counted
// from the opening of the session, with one passing of midnight corrected.
#pragma once

// Seconds still left; negative once the limit is passed.
double TimeLeft();

// When no time is left: CR LF, "Time expired." and set Aborted.
void CheckTimeLimit();
