/*
 * Keeps pairnet's memory between runs as one JSON file and guards it with a lock file.
 * LoadNetState turns the file into a NetState, the caller changes that copy, and SaveNetState
 * writes the whole of it back; nothing is merged, so the last save wins. That is why a run that
 * changes the state has to hold a NetRunLock from before its load until after its last save.
 */
#include "net/net_state.h"

#include <fcntl.h>
#include <time.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "doorkit/file_system.h"
#include "net/league_config.h"
#include "net/net_files.h"

namespace {

using nlohmann::json;

// The keys here and in BoardFromJson must stay the same set: a key written under another name
// makes the next load fail as damaged.
json BoardJson(const BoardState& b) {
  return {{"sequence", b.Sequence},       {"written", b.Written}, {"taken_at", b.TakenAt},
          {"members", b.Members},         {"filing", b.Filing},   {"delivered", b.Delivered},
          {"messages_in", b.MessagesIn},  {"dropped", b.Dropped}, {"refused", b.Refused},
          {"messages_out", b.MessagesOut}};
}

// at() throws on a missing key and get() on a wrong type, which LoadNetState reports as a damaged
// file; no field falls back to a default.
BoardState BoardFromJson(const json& j) {
  BoardState b;
  b.Sequence = j.at("sequence").get<std::uint32_t>();
  b.Written = j.at("written").get<std::string>();
  b.TakenAt = j.at("taken_at").get<std::string>();
  b.Members = j.at("members").get<long>();
  b.Filing = j.at("filing").get<std::string>();
  b.Delivered = j.at("delivered").get<long>();
  b.MessagesIn = j.at("messages_in").get<long>();
  b.Dropped = j.at("dropped").get<long>();
  b.Refused = j.at("refused").get<long>();
  b.MessagesOut = j.at("messages_out").get<long>();
  return b;
}

}  // namespace

NetState LoadNetState() {
  const std::optional<std::string> bytes = ReadWholeFile(kNetStateFile);
  NetState state;
  // No file is the first run: the counters start at 0 and the lists empty.
  if (!bytes) return state;
  try {
    const json j = json::parse(*bytes);
    // This throws NetFileError, which is no json::exception, so it passes the catch below with its
    // own text.
    if (j.at("version") != 1) FailOnFile(kNetStateFile, "written by a later pairnet");
    state.Sequence = j.at("sequence").get<std::uint32_t>();
    state.ExportedAt = j.at("exported_at").get<std::string>();
    for (const auto& [address, board] : j.at("boards").items()) {
      state.Boards[address] = BoardFromJson(board);
    }
    for (const json& r : j.at("refusals")) {
      state.Refusals.push_back({r.at("at").get<std::string>(), r.at("file").get<std::string>(),
                                r.at("from").get<std::string>(),
                                r.at("reason").get<std::string>()});
    }
  } catch (const json::exception& e) {
    FailOnFile(kNetStateFile, std::string("damaged: ") + e.what());
  }
  return state;
}

void SaveNetState(const NetState& state) {
  json boards = json::object();
  for (const auto& [address, board] : state.Boards) boards[address] = BoardJson(board);
  json refusals = json::array();
  for (const RefusedPacket& r : state.Refusals) {
    refusals.push_back({{"at", r.At}, {"file", r.File}, {"from", r.From}, {"reason", r.Reason}});
  }
  const json j = {{"version", 1},
                  {"sequence", state.Sequence},
                  {"exported_at", state.ExportedAt},
                  {"boards", boards},
                  {"refusals", refusals}};
  // The folder must be there first, as the new file is written beside net/state before the rename.
  EnsureFolder(kNetFolder);
  // dump throws on text that is not UTF-8, so every string put into the state has to be valid
  // UTF-8.
  ReplaceFileWhole(kNetStateFile, j.dump(1) + "\n");
}

void AddRefusal(NetState& state, RefusedPacket refusal) {
  state.Refusals.push_back(std::move(refusal));
  if (state.Refusals.size() > kKeptRefusals) {
    // Drops the oldest from the front: with 51 entries and 50 kept, the first one goes.
    state.Refusals.erase(state.Refusals.begin(),
                         state.Refusals.end() - static_cast<long>(kKeptRefusals));
  }
}

// The lock belongs to the open descriptor, so fd_ stays open as long as the object lives. The file
// "net/lock" itself stays behind and means nothing by its presence.
NetRunLock::NetRunLock() {
  EnsureFolder(kNetFolder);
  const std::string path = std::string(kNetFolder) + "/lock";
  fd_ = CurrentFileSystem().Open(path, O_RDWR | O_CREAT, 0666);
  if (fd_ < 0) FailOnFile(path, "cannot be opened", errno);
  if (CurrentFileSystem().Lock(fd_, LockKind::kExclusive, 0, 0, 0) != 0) {
    // errno is saved because Close may change it. The descriptor is closed by hand here, as a
    // constructor that throws never gets its destructor run.
    const int err = errno;
    CurrentFileSystem().Close(fd_);
    if (err == EAGAIN) throw NetRefused("another pairnet runs in this folder now (" + path + ")");
    FailOnFile(path, "cannot be locked", err);
  }
}

// Closing the descriptor gives up the lock.
NetRunLock::~NetRunLock() { CurrentFileSystem().Close(fd_); }

std::string UtcNow() {
  const time_t now = ::time(nullptr);
  struct tm utc;
  ::gmtime_r(&now, &utc);
  char text[32];
  ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}
