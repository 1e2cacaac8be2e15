#include "mail/message_composer.h"

#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "mail/mailbox.h"
#include "members/door_state.h"

namespace {
const std::string kHyphenLine(79, '-');
}

void ComposeMessage(std::int16_t member_no) {
  if (member_no < 1) return;  // a caller without a record has no mailbox
  NewLine();
  WriteLine("Max length: 5 lines, 60 characters each.");
  WriteLine("Press [ENTER] on it's own line to end.");
  WriteLine("Begin message here:");
  WriteLine("[----------------------------------------------------------]");
  // The block is gathered and appended in one piece once the caller has
  // ended it (also when the session winds down while it is typed), so
  // blocks that other doors append to the same mailbox never mix with it.
  std::vector<std::string> block = {kHyphenLine,
                                    "Message from " + DoorSession.DoorInfo.UserName.Text()};
  int line_count = 0;
  do {
    // Only what the caller types now makes a line: when the session winds
    // down before (the line editor then returns at once), the line is empty,
    // not whatever the shared buffer held from an earlier prompt.
    InputLine.Assign("");
    ReadLine(InputLine, 60, false);
    if (!InputLine.Empty()) block.push_back(std::string(10, ' ') + InputLine.Text());
    NewLine();
    ++line_count;
  } while (!DoorSession.Aborted && line_count < 5 && InputLine.Size() >= 2);
  // Ended by itself after the fifth line: what the caller typed on into a
  // sixth belongs to no prompt that follows.
  if (line_count == 5) DiscardTypeAhead();
  NewLine();
  WriteLine("Message sent...");
  block.push_back(kHyphenLine);
  AppendToMailbox(member_no, block);
}
