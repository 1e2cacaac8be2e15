// One member's profile screen, with the score against the caller and,
// when asked for, the offer to send that member a message.
#pragma once

#include <cstdint>

void ShowProfile(std::int16_t record_no, bool offer_mail);
