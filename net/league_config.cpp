/*
 * Loads the settings file, then reads the league from it, and turns each failing status into an
 * exception, so callers need not check the result.
 */
#include "net/league_config.h"

#include "net/net_files.h"

LeagueSettings LoadLeague() {
  SettingsFile settings;
  std::string error;
  switch (LoadSettings(kSettingsFileName, settings, error)) {
    case SettingsStatus::kMissing:
      throw NetRefused(std::string(kSettingsFileName) + ": no such file; no league is set up");
    // A file that cannot be read is a file problem, not a refusal, hence the other exception type.
    case SettingsStatus::kUnreadable: throw NetFileError(error);
    case SettingsStatus::kBad: throw NetRefused(error);
    case SettingsStatus::kLoaded: break;
  }
  LeagueSettings league;
  switch (ReadLeagueSettings(settings, league, error)) {
    case LeagueStatus::kNone:
      throw NetRefused(std::string(kSettingsFileName) + ": no [boards]; no league is set up");
    case LeagueStatus::kBad: throw NetRefused(std::string(kSettingsFileName) + ": " + error);
    case LeagueStatus::kConfigured: break;
  }
  return league;
}
