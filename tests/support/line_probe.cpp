// line_probe: the door kit's output on a real line, for the line output
// tests.
//
// "line_probe dots N": writes N dots, one WriteText each, then writes
// nothing while it waits up to two seconds for a key without waiting for it
// (NoKeyWaiting, as a long computation that looks for keys would); then
// "key" or "no key", and ends.
//
// "line_probe locked FILE": writes "held", then holds a shared lock on
// FILE, writing nothing, until a key is waiting; lets the lock go and,
// still writing nothing, waits up to two seconds for a second key; then
// "done".
//
// "line_probe contended FILE": writes "waiting", then takes an exclusive
// lock on FILE (waiting while another holds it), then "got it".
//
// "line_probe display FILE N KEY": shows FILE with the text-file display
// while the key of code KEY reaches standard input, a pipe of its own,
// right after the display has written N bytes.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/file_lock.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/platform.h"
#include "doorkit/posix_platform.h"
#include "doorkit/text_file_display.h"

namespace {

double Seconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The POSIX line, which types `key` on its own input once `after` bytes
// have been written.
class KeyAfter final : public Platform {
 public:
  KeyAfter(std::size_t after, char key, int key_fd) : after_(after), key_(key), key_fd_(key_fd) {}
  Wait WaitForByte(unsigned char& key, double deadline) override {
    return line_.WaitForByte(key, deadline);
  }
  bool ByteWaiting() override { return line_.ByteWaiting(); }
  bool WriteBytes(std::string_view bytes) override {
    const bool sent = line_.WriteBytes(bytes);
    written_ += bytes.size();
    if (written_ >= after_ && key_fd_ >= 0) {
      if (::write(key_fd_, &key_, 1) != 1) std::exit(3);
      key_fd_ = -1;
    }
    return sent;
  }
  void Flush() override { line_.Flush(); }
  TimeOfDay Now() override { return line_.Now(); }
  double ElapsedSeconds() override { return line_.ElapsedSeconds(); }

 private:
  PosixPlatform& line_ = PosixPlatform::Instance();
  std::size_t after_;
  char key_;
  std::size_t written_ = 0;
  int key_fd_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "dots" && argc == 3) {
    const long n = std::atol(argv[2]);
    for (long i = 0; i < n; ++i) WriteText(".");
    const double start = Seconds();
    bool key = false;
    while (!key && Seconds() - start < 2) key = !NoKeyWaiting();
    WriteLine(key ? "key" : "no key");
    return 0;
  }
  if (mode == "locked" && argc == 3) {
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    WriteText("held");
    {
      FileLock lock(fd, LockKind::kShared, 0, 0);
      while (NoKeyWaiting()) {
      }
    }
    // Taken past the door kit, whose key reads hand the held output over.
    char key;
    if (::read(STDIN_FILENO, &key, 1) != 1) return 2;
    const double start = Seconds();
    while (NoKeyWaiting() && Seconds() - start < 2) {
    }
    WriteLine("done");
    return 0;
  }
  if (mode == "contended" && argc == 3) {
    const int fd = ::open(argv[2], O_RDWR | O_CLOEXEC);
    if (fd < 0) return 2;
    WriteText("waiting");
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    WriteLine("got it");
    return 0;
  }
  if (mode == "display" && argc == 5) {
    int keys[2];
    if (::pipe(keys) != 0 || ::dup2(keys[0], STDIN_FILENO) < 0) return 2;
    KeyAfter line(static_cast<std::size_t>(std::atol(argv[3])),
                  static_cast<char>(std::atoi(argv[4])), keys[1]);
    InstallPlatform(&line);
    DoorSession.DoorInfo.ScreenWidth = 80;
    ShowTextFile(argv[2]);
    WriteLine(DisplayStopped ? "stopped" : "not stopped");
    return 0;
  }
  return 2;
}
