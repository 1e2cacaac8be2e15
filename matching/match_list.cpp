#include "matching/match_list.h"

#include <utility>

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "mail/message_composer.h"
#include "matching/question_record.h"
#include "members/compatibility.h"
#include "members/door_state.h"
#include "members/member_file.h"
#include "members/profile_display.h"

namespace {

constexpr int kTableSlots = 13;
constexpr int kListedSlots = 12;
constexpr std::int32_t kNoMember = 100000;
constexpr std::int32_t kListedBelow = 9999;
constexpr std::size_t kMaxPadded = 80;

// Slots 1 to 13; index 0 is unused.
using MatchTable = MatchEntry[kTableSlots + 1];

// Exchange sort over slots 1 to 13: for every a, for every b from a on, the
// entries swap when slot a's total is strictly greater. Equal totals never
// swap, so ties end in the order the exchanges leave them.
void SortTable(MatchTable& table) {
  for (int a = 1; a <= kTableSlots; ++a) {
    for (int b = a; b <= kTableSlots; ++b) {
      if (table[a].Total > table[b].Total) std::swap(table[a], table[b]);
    }
  }
}

// The progress marks, one dot per record read, handed to WriteText in runs
// of up to 80 dots (as many as it sends at once) rather than one call each:
// the caller sees the same bytes.
class ProgressDots {
 public:
  void Add() {
    if (++pending_ == kRun.size()) Hand();
  }
  void Hand() {
    if (pending_ > 0) WriteText(kRun.substr(0, pending_));
    pending_ = 0;
  }

 private:
  static constexpr std::string_view kRun =
      "................................................................................";
  static_assert(kRun.size() == 80);
  std::size_t pending_ = 0;
};

void ScoreMembers(char gender, MatchTable& table) {
  for (int i = 1; i <= kTableSlots; ++i) table[i].Total = kNoMember;

  MemberFile file;
  file.Seek(1);
  const long last = file.RecordCount() - 1;  // record 0 is the header
  NewLine();
  NewLine();
  WriteLine("Scoring, please wait...");
  // Each record is looked at where it lies in the member file's block;
  // ViewRecord ends holding the last one, as if each had been read into it
  // in turn.
  const PersonRecord* record = nullptr;
  ProgressDots dots;
  for (long r = 1; r <= last; ++r) {
    // The dots so far go out before the file is read (which may wait for a
    // lock).
    if (!file.InBlock()) dots.Hand();
    record = &file.Next();
    if (UpperKey(record->Gender) == gender && r != CallerRecordNo) {
      const std::int32_t total = DifferenceTotal(CallerRecord, *record);
      // Slots 1 to 12 are in order after every sort, so a candidate whose
      // total is not below slot 12's would not move: the sort would leave
      // the table exactly as it is, and is skipped (slot 13 is never shown).
      if (total < table[kListedSlots].Total) {
        MatchEntry& slot = table[kTableSlots];
        slot.Total = total;
        slot.RecordNo = static_cast<std::int32_t>(r);
        slot.MemberName.Assign(record->Name.View());
        SortTable(table);
      }
    }
    dots.Add();
  }
  dots.Hand();
  if (record != nullptr) ViewRecord = *record;
  file.Close();
}

bool Listed(const MatchEntry& entry) { return entry.Total < kListedBelow; }

void ShowList(const MatchTable& table) {
  NewLine();
  NewLine();
  WriteLine("Here is the list of compatable people found:");
  WriteLine("0- None");
  for (int i = 1; i <= kListedSlots; ++i) {
    if (!Listed(table[i])) continue;
    std::string line = i < 10 ? " " : "";
    line += IntToText(i);
    line += "- ";
    line += PadRight(table[i].MemberName.View(), 40);
    line += PadLeft(IntToText(ScorePercent(table[i].Total)), 12);
    line += "%";
    WriteLine(line);
  }
  NewLine();
  WriteLine("Enter the number of the person to view, or \"0\" to exit.");
}

std::string Padded(std::string_view text, std::int16_t width, bool left) {
  std::string result(text);
  if (width > 0 && static_cast<std::size_t>(width) > result.size()) {
    const std::size_t room = kMaxPadded > result.size() ? kMaxPadded - result.size() : 0;
    std::size_t fill = static_cast<std::size_t>(width) - result.size();
    if (fill > room) fill = room;  // only the first 80 characters are kept
    result.insert(left ? std::size_t{0} : result.size(), fill, ' ');
  }
  if (result.size() > kMaxPadded) result.resize(kMaxPadded);
  return result;
}

}  // namespace

std::int16_t CountUnanswered() {
  std::int16_t n = 0;
  for (int q = 1; q <= MaxQuestion; ++q) {
    if (CallerRecord.Answer(q) == 0) ++n;
  }
  return n;
}

void ViewCompatible(char gender) {
  const std::int16_t n = CountUnanswered();
  if (n == 0) {
    ShowMatches(gender);
    return;
  }
  NewLine();
  WriteLine("You have not answered " + IntToText(n) + " questions in the questionnaire.");
  WriteText("Do you want to proceed anyway? ");
  if (AskYesNo()) ShowMatches(gender);
}

void ShowMatches(char gender) {
  MatchTable table;
  ScoreMembers(gender, table);

  CountedString<80> choice;
  for (;;) {
    ShowList(table);
    ReadLine(choice, 2, true);
    if (DoorSession.Aborted || choice.View() == "0") break;
    const std::int16_t n = TextToInt(choice.View());
    if (n >= 1 && n <= kListedSlots && Listed(table[n])) {
      const auto record_no = static_cast<std::int16_t>(table[n].RecordNo);
      if (ShowProfile(record_no, true)) ComposeMessage(record_no);
    }
    if (DoorSession.Aborted) break;
  }
  NewLine();
  NewLine();
}

std::string PadLeft(std::string_view text, std::int16_t width) { return Padded(text, width, true); }

std::string PadRight(std::string_view text, std::int16_t width) {
  return Padded(text, width, false);
}
