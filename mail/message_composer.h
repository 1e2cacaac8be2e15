#pragma once

#include <cstdint>

// Lets the caller type a message of up to five lines and appends it as one
// block to the member's mailbox. Nothing happens for a number below 1.
void ComposeMessage(std::int16_t member_no);
