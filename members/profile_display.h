// One member's profile screen, with the score against the caller and,
// when asked for, the offer to send that member a message.
#pragma once

#include <cstdint>

#include "members/remote_member.h"

// Shows member `record_no` (the caller's own number shows the caller's
// record as it is now). With `offer_mail`, asks whether to send the member
// a message and gives true when the caller wants to: the caller of this
// function then runs the composer. A number outside the file shows nothing.
bool ShowProfile(std::int16_t record_no, bool offer_mail);

// Shows a member of another board of the league: the same screen, with
// their number on their own board and a "Board:" line with their board's
// name where a member of this board has the phone line (a phone number
// never leaves its board). Then offers to send them a message, as above.
bool ShowRemoteProfile(const RemoteMemberRecord& member);
