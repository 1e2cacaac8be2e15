#include "doorkit/door_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/checked_file.h"
#include "doorkit/drop_file.h"
#include "doorkit/platform.h"
#include "doorkit/sysop_report.h"
#include "doorkit/run_error.h"
#include "doorkit/text_file_open.h"
#include "doorkit/text_lines.h"

DoorSessionRecord DoorSession;

namespace {

// The drop file's bytes, up to its first Ctrl-Z or its end.
std::string ReadDropFileBytes(int fd) {
  std::string bytes;
  char buffer[4096];
  while (bytes.find(kCtrlZ) == std::string::npos) {
    const std::size_t n = CheckedReadSome(fd, buffer, sizeof buffer);
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The program ends right after, so a write that fails needs no marking.
[[noreturn]] void EndBeforeTheSession(std::string_view message, int status = 0) {
  CurrentPlatform().WriteBytes(message);
  CurrentPlatform().Flush();
  CurrentPlatform().EndProgram(status);
}

// Opens the log file for appending (cut at a Ctrl-Z near its end),
// creating it when it cannot be opened.
int OpenLogFile(const std::string& path) {
  const int fd = TryOpenForAppend(path);
  if (fd >= 0) return fd;
  return CheckedOpen(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

}  // namespace

void OpenDoorSession(const std::vector<std::string>& args) {
  DoorSession = DoorSessionRecord{};
  // The caller's line is set up before any file is opened.
  CurrentPlatform();
  int fd = -1;
  if (args.size() != 1 || (fd = TryOpenTextFile(args[0], O_RDONLY)) < 0) {
    EndBeforeTheSession("Parameter file not found.\r\n");
  }
  const std::string bytes = ReadDropFileBytes(fd);
  CheckedClose(fd);

  const DropFile file = ParseDropFile(BaseName(args[0]), bytes);
  // Binary data (a wrong file, a damaged one) would register a member under
  // a name of garbage; nothing is touched, and the board sees a failure.
  if (file.NotText) {
    TellSysop(args[0] + ": not a text file (a NUL byte, or control characters in its lines)");
    EndBeforeTheSession("The parameter file is not a text file.\r\n", 1);
  }
  if (file.ErrorCode != 0) RunError(file.ErrorCode);
  // A nameless caller would share one member record with every other
  // nameless caller.
  if (file.DoorInfo.UserName.Empty()) {
    EndBeforeTheSession("No caller name in the parameter file.\r\n");
  }
  DoorSession.DoorInfo = file.DoorInfo;
  DoorSession.AnsiEnabled = file.AnsiEnabled;
  DoorSession.AnsiTerminal = file.AnsiTerminal;
  DoorSession.LogPath.Assign(file.LogPath);
  // A board that names no log file gets none.
  if (!DoorSession.LogPath.Empty()) DoorSession.LogFile = OpenLogFile(DoorSession.LogPath.Text());

  DoorSession.StartTime = ClockSeconds();
  DoorSession.StartElapsed = CurrentPlatform().ElapsedSeconds();
  DoorSession.TimeLimitArmed = true;
}

void CloseDoorSession() {
  if (DoorSession.LogFile < 0) return;
  CheckedClose(DoorSession.LogFile);
  DoorSession.LogFile = -1;
}

double ClockSeconds() {
  const TimeOfDay t = CurrentPlatform().Now();
  return t.Hours * 3600.0 + t.Minutes * 60.0 + t.Seconds + t.Hundredths / 100.0;
}

void MarkLineGone() {
  DoorSession.LineGone = true;
  DoorSession.Aborted = true;
}
