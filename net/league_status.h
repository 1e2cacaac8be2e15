// `pairnet status`: the league as this board sees it.
#pragma once

#include <ostream>

// Each board of [boards]: its address, the members of it held here, the
// newest packet taken from it and when, the messages received, dropped and
// sent, the packets refused; then the messages waiting to go out, the
// packets waiting for the mailer, and the refusals kept, each with its
// reason. Texts are shown in UTF-8.
void ShowStatus(std::ostream& out);
