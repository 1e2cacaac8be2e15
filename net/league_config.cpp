#include "net/league_config.h"

#include "net/net_files.h"

LeagueSettings LoadLeague() {
  const std::optional<std::string> text = ReadWholeFile(kSettingsFileName);
  if (!text) throw NetRefused(std::string(kSettingsFileName) + ": no such file; no league is set up");
  LeagueSettings league;
  std::string error;
  switch (ReadLeagueSettingsText(*text, league, error)) {
    case LeagueStatus::kNone:
      throw NetRefused(std::string(kSettingsFileName) + ": no [boards]; no league is set up");
    case LeagueStatus::kBad: throw NetRefused(std::string(kSettingsFileName) + ": " + error);
    case LeagueStatus::kConfigured: break;
  }
  return league;
}

const LeagueBoard* FindBoard(const LeagueSettings& league, const FtnAddress& address) {
  for (const LeagueBoard& board : league.Boards) {
    if (board.Address == address) return &board;
  }
  return nullptr;
}
