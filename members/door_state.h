// The door's program-wide state: the caller's record and number, the
// scratch record for other members, the shared input line, and the league
// the board takes part in.
#pragma once

#include <cstdint>
#include <optional>

#include "doorkit/counted_string.h"
#include "members/league_settings.h"
#include "members/person_record.h"

// The caller's record, in memory for the whole session; written back to
// record CallerRecordNo when the session ends.
extern PersonRecord CallerRecord;
// The caller's record number; 0 until found or registered.
extern std::int16_t CallerRecordNo;
// Another member's record, read to show, list, search or score it.
extern PersonRecord ViewRecord;
// The line that ReadLine fills for the registration prompt, the form, the
// questionnaire's start number and the message composer.
extern CountedString<80> InputLine;
// The league of boards this door takes part in: set at start-up when
// pairloom.ini sets up a good one, empty otherwise (no settings file, no
// [boards], or settings that pairnet refuses).
extern std::optional<LeagueSettings> League;

// Clears all of the above, as at the start of a run.
void ResetDoorState();
