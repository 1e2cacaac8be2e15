#include "matching/match_list.h"

#include <utility>

#include "doorkit/ascii_case.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "mail/message_composer.h"
#include "matching/question_record.h"
#include "members/compatibility.h"
#include "members/door_state.h"
#include "members/member_file.h"
#include "members/profile_display.h"
#include "members/remote_member.h"

namespace {

constexpr int kTableSlots = 13;
constexpr int kListedSlots = 12;
constexpr std::int32_t kNoMember = 100000;
constexpr std::int32_t kListedBelow = 9999;
constexpr std::size_t kMaxPadded = 80;
constexpr std::size_t kNameColumn = 40;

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
void WriteDots(long count) {
  static constexpr std::string_view kRun =
      "................................................................................";
  static_assert(kRun.size() == 80);
  for (; count > 0; count -= static_cast<long>(kRun.size())) {
    WriteText(kRun.substr(0, count < 80 ? static_cast<std::size_t>(count) : kRun.size()));
  }
}

// Whether a candidate of this total goes into the table. Slots 1 to 12
// are in order after every sort, so a candidate whose total is not below
// slot 12's would not move: the sort would leave the table exactly as it
// is, and is skipped (slot 13 is never shown).
bool ReachesList(const MatchTable& table, std::int32_t total) {
  return total < table[kListedSlots].Total;
}

// All of the conditions, each already worked out, tested without a branch
// between them (a branch per condition would be mispredicted where the
// conditions follow no pattern, as the genders of the members do).
bool AllOf(bool a, bool b, bool c = true) { return (int{a} & int{b} & int{c}) != 0; }

// The members of the other boards of the league, scored on from the table
// the local pass left, in a pass of their own over league.dat; one dot per
// record read, as there. A member whose board has left the league (no
// longer in [boards]) is passed over.
void ScoreLeagueMembers(char gender, MatchTable& table) {
  const AnswerDistance distance(CallerRecord);
  RemoteMemberFile file;
  file.BeginPass();
  const long count = file.RecordCount();
  for (long i = 0; i < count; ++i) {
    const RemoteMemberRecord& member = file.Next();
    const std::int32_t total = distance.To(member.Person);
    if (AllOf(AsciiUpper(member.Person.Gender) == gender, ReachesList(table, total))) {
      if (League->BoardAt(BoardAddressOf(member)) != nullptr) {
        MatchEntry& slot = table[kTableSlots];
        slot.Total = total;
        slot.RecordNo = RemoteNoOf(member);
        std::string shown(member.Person.Name.View());
        shown += '@';
        shown += member.BoardName.View();
        slot.MemberName.Assign(std::string_view(shown).substr(0, kNameColumn));
        slot.RemoteIndex = static_cast<std::int32_t>(i + 1);
        slot.Board = BoardAddressOf(member);
        SortTable(table);
      }
    }
  }
  file.Close();
  WriteDots(count);
}

void ScoreMembers(char gender, MatchTable& table) {
  for (int i = 1; i <= kTableSlots; ++i) table[i].Total = kNoMember;

  MemberFile file;
  file.Seek(1);
  NewLine();
  NewLine();
  WriteLine("Scoring, please wait...");
  // One shared lock on the member file for the whole pass (taken after the
  // line has what is held for it, when another session holds the file).
  // Nothing goes to the line while it is held: the dots are counted and
  // handed over once the pass has let the file go, a few milliseconds
  // later, so a caller whose line is stalled cannot keep the lock.
  file.BeginPass();
  const long last = file.RecordCount() - 1;  // record 0 is the header
  // Each record is looked at where it lies in the member file's block;
  // ViewRecord ends holding the last one, as if each had been read into it
  // in turn.
  // Every record's total is worked out, and whether it is a candidate (the
  // gender asked for, not the caller) and reaches the list is one test.
  const AnswerDistance distance(CallerRecord);
  const PersonRecord* record = nullptr;
  for (long r = 1; r <= last; ++r) {
    record = &file.Next();
    const std::int32_t total = distance.To(*record);
    if (AllOf(AsciiUpper(record->Gender) == gender, r != CallerRecordNo,
              ReachesList(table, total))) {
      MatchEntry& slot = table[kTableSlots];
      slot.Total = total;
      slot.RecordNo = static_cast<std::int32_t>(r);
      slot.MemberName.Assign(record->Name.View());
      slot.RemoteIndex = 0;
      SortTable(table);
    }
  }
  if (record != nullptr) ViewRecord = *record;
  file.EndPass();
  file.Close();
  WriteDots(last);
  if (League) ScoreLeagueMembers(gender, table);
}

// A member of another board, chosen from the list: read afresh from
// league.dat (where an import may have moved or removed them since the
// list was made); one who is no longer there shows nothing.
void ShowLeagueMember(const MatchEntry& entry) {
  RemoteMemberRecord member;
  if (!FindRemoteMember(entry.RemoteIndex - 1, entry.Board,
                        static_cast<std::uint16_t>(entry.RecordNo), member)) {
    return;
  }
  if (ShowRemoteProfile(member)) ComposeLeagueMessage(member);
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
    line += PadRight(table[i].MemberName.View(), kNameColumn);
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
      if (table[n].RemoteIndex > 0) {
        ShowLeagueMember(table[n]);
      } else {
        const auto record_no = static_cast<std::int16_t>(table[n].RecordNo);
        if (ShowProfile(record_no, true)) ComposeMessage(record_no);
      }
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
