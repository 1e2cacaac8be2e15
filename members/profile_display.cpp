/*
 * Prints a member's profile with the score against the caller, and can end in a yes/no mail offer.
 * Both entry points first put the member into ViewRecord, from CallerRecord, the member file or a
 * remote record; ShowViewRecord prints from there, so ViewRecord still holds that member
 * afterwards.
 */
#include "members/profile_display.h"

#include <string>

#include "doorkit/console_output.h"
#include "doorkit/keyboard_input.h"
#include "members/compatibility.h"
#include "members/door_state.h"
#include "members/member_file.h"

namespace {

void ShowField(const char* label, std::string_view value) {
  std::string line(label);
  line += value;
  WriteLine(line);
}

// The screen of the member in ViewRecord, number `number`, whose second
// line is `second_label` (16 characters) and `second_value`; the mail
// offer as ShowProfile makes it.
bool ShowViewRecord(std::int32_t number, const char* second_label, std::string_view second_value,
                    bool offer_mail) {
  NewLine();
  NewLine();
  const std::int16_t total = DifferenceTotal(CallerRecord, ViewRecord);
  WriteLine("Selection " + IntToText(number) + ":");
  ShowField("  Name:         ", ViewRecord.Name.View());
  ShowField(second_label, second_value);
  ShowField("  Age:          ", ViewRecord.Age.View());
  ShowField("  Hair color:   ", ViewRecord.HairColor.View());
  ShowField("  Eye color:    ", ViewRecord.EyeColor.View());
  ShowField("  Skin color:   ", ViewRecord.SkinColor.View());
  ShowField("  Height:       ", ViewRecord.Height.View());
  ShowField("  Weight:       ", ViewRecord.Weight.View());
  // Gender is a bare char with no length byte, hence the view of exactly one character.
  ShowField("  Gender:       ", std::string_view(&ViewRecord.Gender, 1));
  // A total of 94 shows as 33%, from 47 / 141; totals above 141 can show a negative score.
  ShowField("  Score:        ", IntToText(ScorePercent(total)) + "%");
  NewLine();
  WriteLine("Description:");
  WriteLine(ViewRecord.Description.View());
  NewLine();
  if (!offer_mail || number < 1) return false;  // number 0 has no mailbox
  WriteText("Would you like to send \"" + ViewRecord.Name.Text() + "\" a message? (y/n):");
  return AskYesNo();
}

}  // namespace

bool ShowProfile(std::int16_t record_no, bool offer_mail) {
  if (record_no == CallerRecordNo) {
    ViewRecord = CallerRecord;  // this session's changes show at once
  } else {
    MemberFile file;
    // The count includes the header at 0, so a count of 5 leaves 1 to 4 to show.
    if (record_no <= 0 || record_no >= file.RecordCount()) {
      file.Close();
      return false;
    }
    file.Seek(record_no);
    file.Read(ViewRecord);
    // Closed before the screen, which may wait for the caller's answer; ViewRecord is a copy and
    // does not need the file.
    file.Close();
  }
  return ShowViewRecord(record_no, "  Phone number: ", ViewRecord.Phone.View(), offer_mail);
}

bool ShowRemoteProfile(const RemoteMemberRecord& member) {
  ViewRecord = member.Person;
  return ShowViewRecord(RemoteNoOf(member), "  Board:        ", member.BoardName.View(), true);
}
