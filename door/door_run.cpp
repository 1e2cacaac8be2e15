#include "door/door_run.h"

#include "door/main_menu.h"
#include "doorkit/ascii_case.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/screen_clear.h"
#include "doorkit/settings_file.h"
#include "doorkit/sysop_report.h"
#include "mail/mailbox.h"
#include "members/door_state.h"
#include "members/member_file.h"
#include "members/personal_info_form.h"

namespace {

// The door's settings file, in the door's folder, read once; empty when
// there is none. Without one the door runs as it always has; one that
// cannot be read or holds a mistake is named to the sysop, and the door
// runs with the defaults.
SettingsFile LoadDoorSettings() {
  SettingsFile settings;
  std::string error;
  const SettingsStatus status = LoadSettings(kSettingsFileName, settings, error);
  if (status == SettingsStatus::kMissing) return settings;
  if (status == SettingsStatus::kLoaded) {
    if (ReadScreenSettings(settings, DoorSession.Clear, error)) return settings;
    error = std::string(kSettingsFileName) + ": " + error;
  }
  TellSysop(error + "; running with the default settings");
  return SettingsFile{};
}

// The caller's record as this session found it (or registered it): the
// save compares the stored record with it, to notice a save of another
// session made meanwhile.
PersonRecord caller_as_read;

// Reads the members in order into CallerRecord until one carries the
// caller's name exactly; its number, or 0. The records are compared where
// they lie in the member file's block; CallerRecord receives the one the
// lookup stopped at (the caller's, or after no match the last one read), as
// if each had been read into it in turn.
std::int16_t LookUpCaller() {
  std::int16_t found = 0;
  MemberFile file;
  file.Seek(1);
  // One shared lock on the member file for the whole lookup; nothing goes
  // to the line before it is let go.
  file.BeginPass();
  const long count = file.RecordCount();
  const std::string_view name = DoorSession.DoorInfo.UserName.View();
  const PersonRecord* record = nullptr;
  // Records past the last 16-bit record number cannot belong to anyone.
  for (long i = 1; i < count && i < kMaxRecords; ++i) {
    record = &file.Next();
    if (HasName(*record, name)) {
      found = static_cast<std::int16_t>(i);
      break;
    }
  }
  if (record != nullptr) CallerRecord = *record;
  file.EndPass();
  if (found > 0) {
    WriteLine("FOUND!");
    NewLine();
  }
  file.Close();
  return found;
}

// A drop file without gender leaves the door to ask. A session that ends
// at the question (hangup, time) keeps the record's gender as it was.
void AskGender() {
  WriteLine("Are you (M)ale or (F)emale?");
  WriteText(">");
  char key = 0;
  ReadHotkey(key, "MF");
  NewLine();
  if (!DoorSession.Aborted) CallerRecord.Gender = key;
}

bool IsMaleOrFemale(char gender) { return gender == 'M' || gender == 'F'; }

void CleanAnswers() {
  for (int i = 1; i <= kAnswerCount; ++i) {
    if (CallerRecord.Answer(i) < 1 || CallerRecord.Answer(i) > 4) CallerRecord.Answer(i) = 0;
  }
}

void SaveCaller() {
  NewLine();
  WriteLine("Saving!");
  MemberFile file;
  file.Seek(CallerRecordNo);
  // Another session of the same member may have saved it meanwhile (a
  // second node, or this session left running long after its caller was
  // gone): then only what this session changed is written.
  file.SaveSession(CallerRecord, caller_as_read);
  file.Close();
  RemoveShownMail(CallerRecordNo);
}

// The league of boards from pairloom.ini, when the settings set one up
// that pairnet would take; otherwise the door is a board of its own, and
// bad league settings are named to the sysop (pairnet refuses them too).
void JoinLeague(const SettingsFile& settings) {
  std::string error;
  LeagueSettings league;
  switch (ReadLeagueSettings(settings, league, error)) {
    case LeagueStatus::kConfigured: League = std::move(league); break;
    case LeagueStatus::kBad:
      TellSysop(std::string(kSettingsFileName) + ": " + error + "; running without the league");
      break;
    case LeagueStatus::kNone: break;
  }
}

void ClearNewMailbox(long number) { ClearMailbox(static_cast<std::int16_t>(number)); }

// Builds the caller's record and number for a caller the lookup did not
// find.
void RegisterNewClient() {
  // A new member starts from an empty record: after a failed lookup the
  // record in memory still holds the last member read, and none of that
  // may end up in the new member's record or on the caller's screen.
  CallerRecord = PersonRecord{};
  CallerRecord.Name.Assign(DoorSession.DoorInfo.UserName.View());
  CallerRecord.Gender = DoorSession.DoorInfo.UserGender;

  // The number is reserved now, by appending the record as it stands (the
  // caller's name and gender, nothing else), so that callers registering
  // at the same moment on other nodes each get a number of their own and a
  // door that is killed before the end still leaves a whole, valid record.
  // The record is written again in place when the session ends. A mailbox
  // left under the number by an earlier member file is emptied before the
  // record appears, so no message sent to the new member is lost with it.
  // A member file of 0 bytes (not made by the initializer) has no room for
  // members: the caller gets number 0 and nothing is written.
  MemberFile file;
  const long count = file.RecordCount();
  const long number = count > 0 ? file.AppendRecord(CallerRecord, ClearNewMailbox) : 0;
  file.Close();
  caller_as_read = CallerRecord;
  // A full member file: one more record would make a record count beyond
  // 16 bits. Nobody is registered, no record number is taken, no mailbox is
  // touched, and the caller is told so.
  if (count > 0 && number == 0) {
    CallerRecordNo = 0;
    NewLine();
    WriteLine("Sorry, the member list is full: no new members can join.");
    WriteLine("You may look around, but nothing of this visit will be kept.");
    NewLine();
    return;
  }
  CallerRecordNo = static_cast<std::int16_t>(number);

  NewLine();
  NewLine();
  WriteLine("Welcome, new client!!!");
  NewLine();
  if (DoorSession.DoorInfo.GenderUnknown) AskGender();
  PersonalInfoForm();
  WriteLine("Don't forget to fill out the questionnaire!");
  NewLine();
  WriteLine("Press [ENTER] to continue...");
  ReadLine(InputLine, 1, true);
}

}  // namespace

int RunDoor(const std::vector<std::string>& args) {
  ResetDoorState();
  OpenDoorSession(args);
  JoinLeague(LoadDoorSettings());
  QuitRequested = false;
  DoorSession.AnsiEnabled = false;

  NewLine();
  NewLine();
  WriteLine("Welcome to the Pairloom v1.50!!!");
  WriteLine("Written by the Pairloom team; release of 10/30/91.");
  NewLine();

  DoorSession.DoorInfo.UserGender = AsciiUpper(DoorSession.DoorInfo.UserGender);

  NewLine();
  WriteLine("Searching for your account...");
  CallerRecordNo = LookUpCaller();
  caller_as_read = CallerRecord;
  if (CallerRecordNo == 0) {
    RegisterNewClient();
  } else if (DoorSession.DoorInfo.GenderUnknown && !IsMaleOrFemale(CallerRecord.Gender)) {
    AskGender();
  }

  ShowNewMail();
  CleanAnswers();
  MainMenu();

  // The record is saved however the session ended, unless the caller has
  // no record number (an empty member file, or a full one).
  if (CallerRecordNo > 0) SaveCaller();
  CloseDoorSession();
  return 0;
}
