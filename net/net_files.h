// pairnet's files, through the door kit's file seam. pairnet never ends by
// the door's run-time error report: every file problem becomes a
// NetFileError naming the file, which ends the run with exit status 3.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class NetFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "path: problem", with the system's text for errno `err` when not 0.
[[noreturn]] void FailOnFile(const std::string& path, const std::string& problem, int err = 0);

// Runs `work` with the door kit's checked file operations (the member file,
// the mailboxes, the league files): a run-time error they end with becomes
// a NetFileError naming `path` instead of ending the program.
void WithDoorFile(const std::string& path, const std::function<void()>& work);

// The whole file; none when it does not exist.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Replaces the file whole: the bytes are written to `path` + ".new" beside
// it, synced, and renamed over it, so a reader (or a crash, or a full disk)
// sees the old file or the new one, never a part. On failure the old file
// is left as it was and the new one removed.
void ReplaceFileWhole(const std::string& path, std::string_view bytes);
// Writes a new file that no one else has yet (created exclusively): the
// bytes are written under a ".new" name and renamed, so the file appears
// whole or not at all. Fails when `path` exists.
void WriteNewFileWhole(const std::string& path, std::string_view bytes);
// A file a stranger put there (a packet in the mailer's inbound), read
// only when it is a regular file of at most `limit` bytes: a symbolic
// link is not followed, and a device or a pipe is not opened for long.
struct StrangerFile {
  enum class Kind { kBytes, kMissing, kNotAFile, kOversized };
  Kind Is = Kind::kMissing;
  std::string Bytes;  // for kBytes
  off_t Size = 0;     // for kOversized
};
StrangerFile ReadStrangerFile(const std::string& path, std::size_t limit);
// Moves a file into `to`, also from another file system (copied whole and
// synced, then removed).
void MoveFile(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);
bool PathExists(const std::string& path);

// Makes the folder unless it exists.
void EnsureFolder(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& path);
