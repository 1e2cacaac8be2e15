// What pairnet remembers between runs, in "net/state" in the door's folder
// (JSON, replaced whole on every change): this board's own packet counter
// and, for every other board, the newest packet taken from it, the filing
// of that packet while it is under way, and what was counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr const char* kNetFolder = "net";
inline constexpr const char* kNetOutFolder = "net/out";
inline constexpr const char* kNetBadFolder = "net/bad";
inline constexpr const char* kNetStateFile = "net/state";
// The refusals kept for `pairnet status`, newest last.
inline constexpr std::size_t kKeptRefusals = 50;

struct BoardState {
  std::uint32_t Sequence = 0;  // the newest packet taken from the board; 0 for none yet
  std::string Written;         // that packet's time of writing (UTC)
  std::string TakenAt;         // when it was taken here (UTC)
  long Members = 0;            // members of its snapshot held in league.dat
  // The packet whose filing is under way: its snapshot is filed and its
  // sequence number taken, `Delivered` of its messages appended so far.
  // Empty once its file is gone from the inbound.
  std::string Filing;
  long Delivered = 0;
  long MessagesIn = 0;   // messages appended to mailboxes here
  long Dropped = 0;      // messages dropped: their addressee no longer holds that record
  long Refused = 0;      // packets refused
  long MessagesOut = 0;  // messages sent to the board
  bool operator==(const BoardState&) const = default;
};

struct RefusedPacket {
  std::string At;    // when (UTC)
  std::string File;  // the packet's name (now in net/bad/)
  std::string From;  // the sender it claimed, "" when unknown
  std::string Reason;
  bool operator==(const RefusedPacket&) const = default;
};

struct NetState {
  std::uint32_t Sequence = 0;                // the last sequence number this board gave a packet
  std::string ExportedAt;                    // the last export (UTC)
  std::map<std::string, BoardState> Boards;  // by address, "21:1/101"
  std::vector<RefusedPacket> Refusals;       // at most kKeptRefusals, newest last
  bool operator==(const NetState&) const = default;
};

// The state as stored; an empty one when there is none yet. A damaged file
// is a file problem.
NetState LoadNetState();
void SaveNetState(const NetState& state);

void AddRefusal(NetState& state, RefusedPacket refusal);

// Keeps other pairnet runs out of the door's folder while it lives: an
// exclusive lock on "net/lock", which a second run finds taken and is
// refused (exit status 1) rather than wait, as the next event tries again.
class NetRunLock {
 public:
  NetRunLock();
  ~NetRunLock();
  NetRunLock(const NetRunLock&) = delete;
  NetRunLock& operator=(const NetRunLock&) = delete;

 private:
  int fd_ = -1;
};

// The time now, UTC, "2026-12-25T22:13:00Z".
std::string UtcNow();
