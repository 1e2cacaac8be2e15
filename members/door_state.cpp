/*
 * Defines the door's shared globals and one reset that returns each to its empty start value.
 */
#include "members/door_state.h"

PersonRecord CallerRecord{};
std::int16_t CallerRecordNo = 0;
PersonRecord ViewRecord{};
CountedString<80> InputLine{};
std::optional<LeagueSettings> League;

void ResetDoorState() {
  CallerRecord = PersonRecord{};
  CallerRecordNo = 0;
  ViewRecord = PersonRecord{};
  InputLine = CountedString<80>{};
  League.reset();
}
