#include "mail/message_composer.h"

#include <string>
#include <vector>

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "mail/mailbox.h"
#include "mail/outgoing_mail.h"
#include "members/door_state.h"

namespace {

// The composer's screen and the lines the caller types, empty ones
// included, until the message ends (also when the session winds down while
// it is typed). The message is stored in one piece only after that, so
// that nothing another door stores at the same time mixes with it.
std::vector<std::string> TypeMessage() {
  NewLine();
  WriteLine("Max length: 5 lines, 60 characters each.");
  WriteLine("Press [ENTER] on it's own line to end.");
  WriteLine("Begin message here:");
  WriteLine("[----------------------------------------------------------]");
  std::vector<std::string> lines;
  do {
    // Only what the caller types now makes a line: when the session winds
    // down before (the line editor then returns at once), the line is empty,
    // not whatever the shared buffer held from an earlier prompt.
    InputLine.Assign("");
    ReadLine(InputLine, 60, false);
    lines.push_back(InputLine.Text());
    NewLine();
  } while (!DoorSession.Aborted && lines.size() < 5 && InputLine.Size() >= 2);
  // Ended by itself after the fifth line: what the caller typed on into a
  // sixth belongs to no prompt that follows.
  if (lines.size() == 5) DiscardTypeAhead();
  NewLine();
  return lines;
}

// Shown once the message is stored: a store that fails ends the program
// before it.
void ShowSent() { WriteLine("Message sent..."); }

}  // namespace

void ComposeMessage(std::int16_t member_no) {
  if (member_no < 1) return;  // a caller without a record has no mailbox
  const std::vector<std::string> lines = TypeMessage();
  AppendToMailbox(member_no, MessageBlock(DoorSession.DoorInfo.UserName.View(), lines));
  ShowSent();
}

void ComposeLeagueMessage(const RemoteMemberRecord& addressee) {
  const std::vector<std::string> lines = TypeMessage();
  QueueOutgoingMessage(MakeOutgoingMessage(addressee, DoorSession.DoorInfo.UserName.View(), lines));
  ShowSent();
}
