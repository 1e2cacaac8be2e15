// The league as this board's settings file "pairloom.ini" describes it.
#pragma once

#include <stdexcept>
#include <string>

#include "doorkit/settings_file.h"
#include "members/league_settings.h"

// Something pairnet refuses to do: the reason goes to standard error and
// the run ends with exit status 1.
class NetRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The league; a missing settings file, one without [boards] and bad league
// settings ("pairloom.ini: line 7: ...") are refused.
LeagueSettings LoadLeague();
