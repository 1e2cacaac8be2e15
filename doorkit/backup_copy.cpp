/*
 * Writes a dated copy of a file's bytes under a name not yet taken. The clock is read once, so
 * retries share the stamp and differ only in the number added from the second attempt on.
 */
#include "doorkit/backup_copy.h"

#include <fcntl.h>

#include <cerrno>

#include "doorkit/file_system.h"
#include "doorkit/whole_write.h"

std::string BackupName(std::string_view path, std::time_t when, int attempt) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name(path);
  name += ".bak-";
  name += stamp;
  if (attempt > 1) {
    name += '-';
    name += std::to_string(attempt);
  }
  return name;
}

BackupCopy KeepBackupCopy(const std::string& path, std::string_view bytes) {
  FileSystem& fs = CurrentFileSystem();
  const std::time_t now = std::time(nullptr);
  constexpr int kAttempts = 100;
  BackupCopy copy;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    copy.Name = BackupName(path, now, attempt);
    const int fd = fs.Open(copy.Name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    // O_EXCL makes the open fail on an existing name, so only that error moves on to the next one.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      copy.Error = errno;
      return copy;
    }
    copy.Created = true;
    if (!WriteAllAt(fd, bytes.data(), bytes.size(), 0) || fs.Sync(fd) != 0) copy.Error = errno;
    // Closed even after a failed write, but the earlier error is the one kept.
    if (fs.Close(fd) != 0 && copy.Error == 0) copy.Error = errno;
    if (copy.Error != 0) fs.Unlink(copy.Name);
    return copy;
  }
  copy.Error = EEXIST;
  return copy;
}
