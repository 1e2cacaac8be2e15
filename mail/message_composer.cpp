#include "mail/message_composer.h"

#include <string>

#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "mail/mailbox.h"
#include "members/door_state.h"

namespace {
const std::string kHyphenLine(79, '-');
}

void ComposeMessage(std::int16_t member_no) {
  NewLine();
  WriteLine("Max length: 5 lines, 60 characters each.");
  WriteLine("Press [ENTER] on it's own line to end.");
  WriteLine("Begin message here:");
  WriteLine("[----------------------------------------------------------]");
  AppendToMailbox(member_no, kHyphenLine);
  AppendToMailbox(member_no, "Message from " + DoorSession.DoorInfo.UserName.Text());
  int line_count = 0;
  do {
    ReadLine(InputLine, 60, false);
    if (!InputLine.Empty()) AppendToMailbox(member_no, std::string(10, ' ') + InputLine.Text());
    NewLine();
    ++line_count;
  } while (!DoorSession.Aborted && line_count < 5 && InputLine.Size() >= 2);
  NewLine();
  WriteLine("Message sent...");
  AppendToMailbox(member_no, kHyphenLine);
}
