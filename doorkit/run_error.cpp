#include "doorkit/run_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "doorkit/file_system.h"
#include "doorkit/platform.h"

const char* RunErrorText(int code) {
  switch (code) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kDiskReadError: return "disk read error";
    case kDiskWriteError: return "disk write error";
    case kFileNotOpen: return "file not open";
    case kInvalidNumericFormat: return "invalid numeric format";
    default: return "unknown error";
  }
}

std::string RunErrorLine(int code) {
  return "Runtime error " + std::to_string(code) + ": " + RunErrorText(code) + "\r\n";
}

void RunError(int code) {
  Platform& platform = CurrentPlatform();
  platform.Flush();
  platform.WriteBytes(RunErrorLine(code));
  platform.Flush();
  platform.EndProgram(code);
}

namespace {

// True when the folder part of `path` exists (a path without a folder part
// lies in the current directory, which exists).
bool FolderExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return CurrentFileSystem().StatPath(folder, st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int ReadErrorCode(int err) { return err == EBADF ? kFileNotOpen : kDiskReadError; }

int WriteErrorCode(int err) { return err == EBADF ? kFileNotOpen : kDiskWriteError; }

int OpenErrorCode(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return FolderExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:  // a name no file can have (a NUL byte in it)
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT: return kDiskWriteError;
    default: return kAccessDenied;  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY ...
  }
}
