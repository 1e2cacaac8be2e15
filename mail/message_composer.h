#pragma once

#include <cstdint>

#include "members/remote_member.h"

// Lets the caller type a message of up to five lines and appends it as one
// block to the member's mailbox. Nothing happens for a number below 1.
void ComposeMessage(std::int16_t member_no);

// The same for a member of another board of the league: the message goes
// whole into the queue that pairnet export takes to that board.
void ComposeLeagueMessage(const RemoteMemberRecord& addressee);
