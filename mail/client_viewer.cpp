#include "mail/client_viewer.h"

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "mail/message_composer.h"
#include "mail/name_search.h"
#include "members/door_state.h"
#include "members/member_file.h"
#include "members/profile_display.h"

namespace {

// The set handed to ReadHotkey; Q comes first, as it is the answer when the
// session is aborted. The comma is a key of its own.
constexpr const char* kViewerKeys = "Q,.[]<>{}GM";
// Right and Up go up one, Left and Down down one, as the keys the help
// line names for them.
constexpr CursorKeys kViewerCursorKeys = {.Up = '>', .Down = '<', .Right = '>', .Left = '<'};

bool IsNext(char key) { return key == '.' || key == '>' || key == ']' || key == '}'; }
bool IsPrevious(char key) { return key == ',' || key == '<' || key == '[' || key == '{'; }

std::int16_t Step(std::int16_t number, int by) { return static_cast<std::int16_t>(number + by); }

}  // namespace

void ClientViewer() {
  std::int16_t current = CallerRecordNo;
  std::int16_t count;
  {
    MemberFile file;
    count = static_cast<std::int16_t>(file.RecordCount() - 1);
    file.Close();
  }

  char key = 0;
  do {
    ClearScreen();
    ShowProfile(current, false);
    NewLine();
    WriteLine("(  Q=Quit, G=Goto person, M=Mail person )");
    WriteLine("(  > or ] = up 1,         < or [ = dn 1 )");
    WriteText("Command->");
    ReadHotkey(key, kViewerKeys, kViewerCursorKeys);

    if (IsNext(key)) current = Step(current, 1);
    if (IsPrevious(key)) current = Step(current, -1);
    if (key == 'G') {
      const std::int16_t found = FindPersonByName();
      if (found > 0) current = found;
    }
    if (key == 'M') ComposeMessage(current);

    // Past either end the numbers wrap; the lower end is tested first.
    if (current < 1) current = count;
    if (current > count) current = 1;
  } while (!DoorSession.Aborted && key != 'Q');
  ClearScreen();
}
