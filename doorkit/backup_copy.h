// Dated backup copies of the board's files, kept by the sysop's tools
// before they change or replace a file: "people.dat" is kept as
// "people.dat.bak-20261225-221500" (local time of the copy).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The name of the copy of `path` made at `when`; `attempt` 2, 3, ... gives
// the names tried when one made in the same second is there already
// ("people.dat.bak-20261225-221500-2").
std::string BackupName(std::string_view path, std::time_t when, int attempt = 1);

// A backup copy as KeepBackupCopy made it, or failed to.
struct BackupCopy {
  std::string Name;      // the copy's name; after a failure, the name tried
  int Error = 0;         // errno of the step that failed; 0 when the copy is whole
  bool Created = false;  // the file was created: the failure came after that
};

// Writes `bytes` as a new file beside `path` under the first free backup
// name for now, and forces it to the disk. A copy that cannot be made
// whole leaves nothing of itself behind. Never overwrites a file.
BackupCopy KeepBackupCopy(const std::string& path, std::string_view bytes);
