#include "net/net_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "doorkit/file_system.h"
#include "doorkit/platform.h"
#include "doorkit/run_error.h"

namespace {

FileSystem& Fs() { return CurrentFileSystem(); }

// Thrown from the end of the program that a run-time error asks for.
struct DoorFileEnded {
  int status;
};

// The platform while door kit code runs inside pairnet: no caller, the
// report line dropped, and the end of the program an exception.
class ToolPlatform final : public Platform {
 public:
  Wait WaitForByte(unsigned char&, double) override { return Wait::kGone; }
  bool ByteWaiting() override { return true; }
  bool WriteBytes(std::string_view) override { return true; }
  void Flush() override {}
  TimeOfDay Now() override {
    const time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, 0};
  }
  double ElapsedSeconds() override {
    struct timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }

 protected:
  void Ending(int status) override { throw DoorFileEnded{status}; }
};

// Writes all of `bytes`; false with errno set when the file takes less.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = Fs().Write(fd, bytes.data(), bytes.size());
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `bytes` into the file at `path`, made anew, and syncs it; on
// failure the file is removed and the error thrown. Files and folders are
// made as the umask says (0666 and 0777 less it): the mailer, which may run
// as another user of a group shared with pairnet, rewrites the flow files
// and deletes the packets in net/out/ once sent, and the door reads
// league.dat.
void WriteSynced(const std::string& path, std::string_view bytes) {
  const int fd = Fs().Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) FailOnFile(path, "cannot be created", errno);
  if (!WriteAll(fd, bytes) || Fs().Sync(fd) != 0) {
    const int err = errno;
    Fs().Close(fd);
    Fs().Unlink(path);
    FailOnFile(path, "cannot be written", err);
  }
  if (Fs().Close(fd) != 0) {
    const int err = errno;
    Fs().Unlink(path);
    FailOnFile(path, "cannot be written", err);
  }
}

// The folder part of a path ("." for none).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder last through a crash.
void SyncFolder(const std::string& path) {
  const int fd = Fs().Open(FolderOf(path), O_RDONLY, 0);
  if (fd < 0) return;  // a folder that cannot be opened for reading still renamed
  Fs().Sync(fd);
  Fs().Close(fd);
}

}  // namespace

void FailOnFile(const std::string& path, const std::string& problem, int err) {
  std::string message = path + ": " + problem;
  if (err != 0) message += " (" + std::string(std::strerror(err)) + ")";
  throw NetFileError(message);
}

void WithDoorFile(const std::string& path, const std::function<void()>& work) {
  ToolPlatform platform;
  Platform* const previous = InstallPlatform(&platform);
  try {
    work();
  } catch (const DoorFileEnded& ended) {
    InstallPlatform(previous);
    FailOnFile(path, std::string(RunErrorText(ended.status)) + " (run-time error " +
                         std::to_string(ended.status) + ")");
  } catch (...) {
    InstallPlatform(previous);
    throw;
  }
  InstallPlatform(previous);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = Fs().Open(path, O_RDONLY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    FailOnFile(path, "cannot be opened", errno);
  }
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t n = Fs().Read(fd, block, sizeof block);
    if (n < 0) {
      const int err = errno;
      Fs().Close(fd);
      FailOnFile(path, "read error", err);
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  Fs().Close(fd);
  return bytes;
}

StrangerFile ReadStrangerFile(const std::string& path, std::size_t limit) {
  StrangerFile file;
  const int fd = Fs().Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT) return file;
    if (errno == ELOOP) {
      file.Is = StrangerFile::Kind::kNotAFile;
      return file;
    }
    FailOnFile(path, "cannot be opened", errno);
  }
  struct stat st;
  if (Fs().Stat(fd, st) != 0) {
    const int err = errno;
    Fs().Close(fd);
    FailOnFile(path, "cannot be read", err);
  }
  Fs().Close(fd);
  if (!S_ISREG(st.st_mode)) {
    file.Is = StrangerFile::Kind::kNotAFile;
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    file.Is = StrangerFile::Kind::kOversized;
    file.Size = st.st_size;
  } else if (std::optional<std::string> bytes = ReadWholeFile(path)) {
    file.Is = StrangerFile::Kind::kBytes;
    file.Bytes = std::move(*bytes);
  }
  return file;
}

void ReplaceFileWhole(const std::string& path, std::string_view bytes) {
  const std::string beside = path + ".new";
  WriteSynced(beside, bytes);
  if (Fs().Rename(beside, path) != 0) {
    const int err = errno;
    Fs().Unlink(beside);
    FailOnFile(path, "cannot be renamed into place", err);
  }
  SyncFolder(path);
}

void WriteNewFileWhole(const std::string& path, std::string_view bytes) {
  if (PathExists(path)) FailOnFile(path, "exists already");
  ReplaceFileWhole(path, bytes);
}

void MoveFile(const std::string& from, const std::string& to) {
  if (Fs().Rename(from, to) == 0) {
    SyncFolder(to);
    return;
  }
  if (errno != EXDEV) FailOnFile(from, "cannot be moved to " + to, errno);
  const std::optional<std::string> bytes = ReadWholeFile(from);
  if (!bytes) FailOnFile(from, "no such file");
  WriteNewFileWhole(to, *bytes);
  RemoveFile(from);
}

void RemoveFile(const std::string& path) {
  if (Fs().Unlink(path) != 0 && errno != ENOENT) FailOnFile(path, "cannot be removed", errno);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return Fs().StatPath(path, st) == 0;
}

void EnsureFolder(const std::string& path) {
  if (Fs().MakeFolder(path, 0777) == 0 || errno == EEXIST) return;
  FailOnFile(path, "the folder cannot be made", errno);
}

std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  if (Fs().ListFolder(path, names) != 0) FailOnFile(path, "the folder cannot be read", errno);
  std::sort(names.begin(), names.end());
  return names;
}
