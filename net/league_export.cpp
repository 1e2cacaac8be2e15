#include "net/league_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "doorkit/file_system.h"
#include "net/flow_file.h"
#include "net/league_config.h"
#include "net/net_files.h"
#include "net/net_state.h"
#include "net/outgoing_queue.h"
#include "net/snapshot.h"

namespace {

std::string CurrentFolder() {
  char path[4096];
  if (::getcwd(path, sizeof path) == nullptr)
    FailOnFile(".", "the folder's path is unknown", errno);
  return path;
}

// Lists every packet of ours in net/out/ that its flow file does not list
// yet (the new ones, and any a busy node or a crash left). What waits is
// said on `err`; it is listed by a later export.
void AttachWaitingPackets(const LeagueSettings& league, std::ostream& err, double busy_wait) {
  const std::string out_folder = CurrentFolder() + "/" + kNetOutFolder;
  for (const std::string& file : FolderNames(kNetOutFolder)) {
    const std::optional<PacketName> name = ParsePacketFileName(file);
    if (!name || !(name->From == league.Address)) continue;
    if (league.BoardAt(name->To) == nullptr) {
      err << "pairnet: " << kNetOutFolder << "/" << file << " is for " << FormatFtnAddress(name->To)
          << ", which is no longer in [boards]; not sent\n";
      continue;
    }
    const std::string outbound = ZoneOutbound(league.Outbound, league.Address.Zone, name->To);
    if (AttachToFlowFile(outbound, name->To, out_folder + "/" + file, busy_wait) ==
        AttachResult::kBusy) {
      err << "pairnet: " << outbound << "/" << FlowBaseName(name->To)
          << ".bsy: the mailer is busy with " << FormatFtnAddress(name->To) << "; " << kNetOutFolder
          << "/" << file << " waits for the next export\n";
    }
  }
}

// A packet still waiting for the mailer that holds no message says
// nothing the newer packet to the same board does not say better: it is
// withdrawn, so that packets do not pile up while a board cannot be
// reached. A packet with messages stays (the board takes it first).
void WithdrawSupersededPackets(const LeagueSettings& league, double busy_wait) {
  const std::string out_folder = CurrentFolder() + "/" + kNetOutFolder;
  std::map<std::string, std::uint32_t> newest;
  std::vector<PacketName> ours;
  for (const std::string& file : FolderNames(kNetOutFolder)) {
    const std::optional<PacketName> name = ParsePacketFileName(file);
    if (!name || !(name->From == league.Address) || league.BoardAt(name->To) == nullptr) continue;
    ours.push_back(*name);
    std::uint32_t& n = newest[FormatFtnAddress(name->To)];
    n = std::max(n, name->Sequence);
  }
  for (const PacketName& name : ours) {
    if (name.Sequence == newest[FormatFtnAddress(name.To)]) continue;
    const std::string file = std::string(kNetOutFolder) + "/" + PacketFileName(name);
    std::string reason;
    const std::optional<Packet> packet = ReadPacket(ReadWholeFile(file).value_or(""), reason);
    if (!packet || !packet->Messages.empty()) continue;
    WithdrawFromFlowFile(ZoneOutbound(league.Outbound, league.Address.Zone, name.To), name.To,
                         out_folder + "/" + PacketFileName(name), busy_wait);
  }
}

}  // namespace

int RunExport(std::ostream& out, std::ostream& err, double busy_wait_seconds) {
  const LeagueSettings league = LoadLeague();
  // The mailer makes its outbound; one that is not there is a mistake in
  // the settings, which a folder made here would hide. Other zones'
  // outbounds beside it are made as needed.
  struct stat st;
  if (CurrentFileSystem().StatPath(league.Outbound, st) != 0 || !S_ISDIR(st.st_mode)) {
    FailOnFile(league.Outbound, "no such folder ([mailer] outbound in pairloom.ini)");
  }
  NetState state = LoadNetState();
  EnsureFolder(kNetFolder);
  EnsureFolder(kNetOutFolder);
  int status = 0;

  const std::vector<PacketMember> snapshot = TakeSnapshot();
  const OutgoingQueue queue = ReadOutgoingQueue();
  std::map<std::string, std::vector<const QueuedMessage*>> by_board;
  for (const QueuedMessage& queued : queue.Waiting) {
    by_board[FormatFtnAddress(queued.To)].push_back(&queued);
  }
  for (const auto& [address, messages] : by_board) {
    FtnAddress to;
    ParseFtnAddress(address, to);
    if (league.BoardAt(to) == nullptr) {
      err << "pairnet: " << messages.size() << " message(s) in " << kOutgoingMailFileName << " for "
          << address << ", which is not in [boards], wait\n";
    }
  }
  if (!queue.Damaged.empty()) {
    err << "pairnet: " << kOutgoingMailFileName << ": " << queue.Damaged.size()
        << " damaged record(s) dropped\n";
    status = 1;
  }

  // The sequence numbers are taken for good before any packet exists, so
  // that no number is ever given twice, whatever happens after.
  const std::uint32_t first = state.Sequence + 1;
  state.Sequence += static_cast<std::uint32_t>(league.Boards.size());
  SaveNetState(state);

  const std::string written = UtcNow();
  for (std::size_t i = 0; i < league.Boards.size(); ++i) {
    const LeagueBoard& board = league.Boards[i];
    Packet packet;
    packet.From = league.Address;
    packet.To = board.Address;
    packet.BoardName = league.BoardName;
    packet.Sequence = first + static_cast<std::uint32_t>(i);
    packet.Written = written;
    packet.Members = snapshot;
    std::vector<long> in_packet;
    for (const QueuedMessage* queued : by_board[FormatFtnAddress(board.Address)]) {
      if (packet.Messages.size() == kPacketMessageLimit) break;  // the rest go next time
      packet.Messages.push_back(queued->Message);
      in_packet.push_back(queued->Index);
    }
    const std::string file = PacketFileName({packet.From, packet.To, packet.Sequence});
    WriteNewFileWhole(std::string(kNetOutFolder) + "/" + file, WritePacket(packet));
    // Marked at once, so a later packet that cannot be stored sends none of
    // these again.
    if (!in_packet.empty()) MarkSent(in_packet);
    state.Boards[FormatFtnAddress(board.Address)].MessagesOut +=
        static_cast<long>(in_packet.size());
    out << board.Name << " (" << FormatFtnAddress(board.Address) << "): " << snapshot.size()
        << " member(s), " << in_packet.size() << " message(s) in " << kNetOutFolder << "/" << file
        << "\n";
  }
  if (!queue.Damaged.empty()) MarkSent(queue.Damaged);
  state.ExportedAt = written;
  SaveNetState(state);

  AttachWaitingPackets(league, err, busy_wait_seconds);
  WithdrawSupersededPackets(league, busy_wait_seconds);
  return status;
}
