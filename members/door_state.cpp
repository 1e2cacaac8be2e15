#include "members/door_state.h"

PersonRecord CallerRecord{};
std::int16_t CallerRecordNo = 0;
PersonRecord ViewRecord{};
CountedString<80> InputLine{};
bool QuitRequested = false;
std::optional<LeagueSettings> League;

void ResetDoorState() {
  CallerRecord = PersonRecord{};
  CallerRecordNo = 0;
  ViewRecord = PersonRecord{};
  InputLine = CountedString<80>{};
  QuitRequested = false;
  League.reset();
}
