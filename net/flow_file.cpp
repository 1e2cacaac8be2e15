/*
 * Edits a node's flow file while holding its .bsy file. Attaching and withdrawing both build the
 * two file names from one base, keep a BusyFile until they return, read the whole list and write
 * back a whole new one if it has to change. FlowLineNames decides for both whether a line is the
 * path in question, so a marked line matches too.
 */
#include "net/flow_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "doorkit/file_system.h"
#include "doorkit/text_lines.h"
#include "net/net_files.h"

namespace {

// Holds the node's .bsy file for its scope.
class BusyFile {
 public:
  BusyFile(std::string path, double wait_seconds) : path_(std::move(path)) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
    for (;;) {
      const int fd = CurrentFileSystem().Open(path_, O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        CurrentFileSystem().Write(fd, pid.data(), pid.size());
        CurrentFileSystem().Close(fd);
        held_ = true;
        return;
      }
      // Only an existing .bsy file is worth waiting for; any other error is reported at once.
      if (errno != EEXIST) FailOnFile(path_, "cannot be created", errno);
      // The deadline is checked after a try, so a wait of 0 still makes one attempt. Giving up
      // leaves held_ false, which keeps the destructor from deleting the other holder's file.
      if (std::chrono::steady_clock::now() >= until) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~BusyFile() {
    if (held_) CurrentFileSystem().Unlink(path_);
  }
  BusyFile(const BusyFile&) = delete;
  BusyFile& operator=(const BusyFile&) = delete;
  bool Held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
};

std::string Hex(unsigned value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

}  // namespace

std::string FlowBaseName(const FtnAddress& address) {
  return Hex(address.Net, 4) + Hex(address.Node, 4);
}

std::string ZoneOutbound(const std::string& outbound, std::uint16_t own_zone,
                         const FtnAddress& address) {
  if (address.Zone == own_zone) return outbound;
  // Zone 2 gives ".002". The width is a minimum, so a zone above 4095 takes four digits.
  return outbound + "." + Hex(address.Zone, 3);
}

bool FlowLineNames(std::string_view line, std::string_view path) {
  if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '~')) line.remove_prefix(1);
  return line == path;
}

bool WithdrawFromFlowFile(const std::string& zone_outbound, const FtnAddress& address,
                          const std::string& path, double wait_seconds) {
  const std::string base = zone_outbound + "/" + FlowBaseName(address);
  BusyFile busy(base + ".bsy", wait_seconds);
  if (!busy.Held()) return false;
  const std::string flow_path = base + ".flo";
  if (const std::optional<std::string> flow = ReadWholeFile(flow_path)) {
    std::string kept;
    for (const std::string_view line : SplitLines(*flow)) {
      if (!FlowLineNames(line, path)) kept.append(line).append("\n");
    }
    // Dropping a line makes the text shorter, so an equal size means the path was not listed and
    // the file is left alone.
    if (kept.size() != flow->size()) ReplaceFileWhole(flow_path, kept);
  }
  // This comes after the list is rewritten, so a stop in between leaves an unlisted file, not an
  // entry for a file that is gone.
  RemoveFile(path);
  return true;
}

AttachResult AttachToFlowFile(const std::string& zone_outbound, const FtnAddress& address,
                              const std::string& path, double wait_seconds) {
  if (path.empty() || path[0] != '/') FailOnFile(path, "is not an absolute path");
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      FailOnFile(path, "holds a control byte and cannot be listed in a flow file");
    }
  }
  // The folder must exist before the .bsy file can be created in it.
  EnsureFolder(zone_outbound);
  const std::string base = zone_outbound + "/" + FlowBaseName(address);
  BusyFile busy(base + ".bsy", wait_seconds);
  if (!busy.Held()) return AttachResult::kBusy;
  const std::string flow_path = base + ".flo";
  std::string flow = ReadWholeFile(flow_path).value_or("");
  for (const std::string_view line : SplitLines(flow)) {
    if (FlowLineNames(line, path)) return AttachResult::kListedAlready;
  }
  // Without this, a last line lacking its newline would run into the new entry and spoil both.
  if (!flow.empty() && flow.back() != '\n') flow += '\n';
  flow += "^" + path + "\n";
  ReplaceFileWhole(flow_path, flow);
  return AttachResult::kAttached;
}
