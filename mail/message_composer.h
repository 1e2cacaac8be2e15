#pragma once

#include <cstdint>

// Lets the caller type a message of up to five lines and appends it as one
// block to the member's mailbox.
void ComposeMessage(std::int16_t member_no);
