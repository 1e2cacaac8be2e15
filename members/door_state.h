// The door's program-wide state: the caller's record and number, the
// scratch record for other members and the shared input line.
#pragma once

#include <cstdint>

#include "doorkit/counted_string.h"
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

// Clears all of the above, as at the start of a run.
void ResetDoorState();
