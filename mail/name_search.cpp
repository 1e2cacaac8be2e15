/*
 * Finds a member by a typed piece of their name. FindPersonByName walks the member file in record
 * order, offers the matches through AskYesNoQuit and returns the first one accepted; UpperText and
 * ContainsText make the comparison ignore ASCII case. Each record is read into the shared
 * ViewRecord, which keeps the last one read.
 */
#include "mail/name_search.h"

#include "doorkit/ascii_case.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "members/door_state.h"
#include "members/member_file.h"
#include "members/retired_member.h"

namespace {

template <std::size_t N>
CountedString<N> Counted(std::string_view text) {
  CountedString<N> counted;
  counted.Assign(text);
  return counted;
}

}  // namespace

std::int16_t FindPersonByName() {
  std::int16_t result = 0;
  MemberFile file;
  const std::int16_t count = static_cast<std::int16_t>(file.RecordCount() - 1);
  NewLine();
  WriteText("Which person? >");
  CountedString<40> pattern;
  ReadLine(pattern, 40, true);
  NewLine();

  const CountedString<255> wanted = UpperText(Counted<255>(pattern.View()));
  file.Seek(1);
  for (std::int16_t i = 1; i <= count; ++i) {
    file.Read(ViewRecord);
    // The read has already moved on to the next record, so skipping here keeps i equal to the
    // record number.
    if (IsRetired(ViewRecord)) continue;  // nobody to go to
    const CountedString<255> name = UpperText(Counted<255>(ViewRecord.Name.View()));
    if (!ContainsText(Counted<80>(wanted.View()), Counted<80>(name.View()))) continue;
    WriteText("Do you mean \"" + ViewRecord.Name.Text() + "\"? (y/n/q):");
    const char answer = AskYesNoQuit();
    if (answer == 'Y') {
      result = i;
      break;
    }
    if (answer == 'Q') {
      result = 0;
      break;
    }
  }
  file.Close();
  return result;
}

char AskYesNoQuit() {
  if (DoorSession.Aborted) return 'Q';
  char key = 0;
  do {
    ReadKey(key);
    key = AsciiUpper(key);
  } while (key != 'Y' && key != 'N' && key != 'Q' && key != kEnter && !DoorSession.Aborted);
  char answer;
  if (key == 'Y') {
    WriteLine("Yes");
    answer = 'Y';
  } else if (key == 'Q') {
    WriteLine("Quit");
    answer = 'Q';
  } else {
    WriteLine("No");
    answer = 'N';
  }
  // A session that winds down can end the key loop without a valid key, which lands in the "No"
  // branch; turning it into Q makes the search stop instead of offering the next name.
  if (DoorSession.Aborted) answer = 'Q';
  return answer;
}

CountedString<255> UpperText(const CountedString<255>& text) {
  CountedString<255> upper = text;
  for (std::size_t i = 0; i < upper.Size(); ++i) upper.Chars[i] = AsciiUpper(upper.Chars[i]);
  return upper;
}

bool ContainsText(const CountedString<80>& pattern, const CountedString<80>& text) {
  const std::string wanted = UpperText(Counted<255>(pattern.View())).Text();
  const std::string within = UpperText(Counted<255>(text.View())).Text();
  if (within.size() < wanted.size()) return false;
  for (std::size_t p = 0; p + wanted.size() <= within.size(); ++p) {
    // "ANN" is found in "JOANNE" at p = 2. An empty pattern matches at p = 0, so pressing just
    // Enter at the search prompt offers every member who is not retired.
    if (within.compare(p, wanted.size(), wanted) == 0) return true;
  }
  return false;
}
