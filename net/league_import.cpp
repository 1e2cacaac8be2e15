#include "net/league_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "doorkit/file_system.h"
#include "mail/mailbox.h"
#include "members/member_file.h"
#include "members/retired_member.h"
#include "net/league_config.h"
#include "net/net_files.h"
#include "net/net_state.h"
#include "net/snapshot.h"

namespace {

struct Arrival {
  std::string Folder;  // where it lies: the inbound, or its board's folder in it
  std::string File;    // its name there
  PacketName Name;
  Packet Contents;
};

// True when the record's name is the one a message gives its addressee.
// A message holds at most 25 characters of it (as the door's queue does),
// while a member file's names may run to 40: a longer name is known by its
// first 25, together with its record number.
bool NamedAs(const PersonRecord& record, const std::string& name) {
  if (HasName(record, name)) return true;
  return name.size() == kMessageNameLimit && record.Name.Length > kMessageNameLimit &&
         std::memcmp(record.Name.Chars, name.data(), name.size()) == 0;
}

// True when record `no` of people.dat is an active member named `name`.
bool AddresseeHolds(std::uint16_t no, const std::string& name) {
  bool holds = false;
  WithDoorFile(kMemberFileName, [&] {
    MemberFile file;
    if (no < file.RecordCount()) {
      file.Seek(no);
      const PersonRecord& record = file.Next();
      holds = NamedAs(record, name) && !IsRetired(record);
    }
    file.Close();
  });
  return holds;
}

class Importer {
 public:
  Importer(std::ostream& out, std::ostream& err)
      : out_(out), err_(err), league_(LoadLeague()), state_(LoadNetState()) {}

  int Run() {
    EnsureFolder(kNetFolder);
    EnsureFolder(kNetBadFolder);
    std::vector<Arrival> arrivals;
    std::vector<std::string> folders = {league_.Inbound};
    for (const LeagueBoard& board : league_.Boards) {
      if (HasOwnFolder(board.Address)) folders.push_back(OwnFolder(board.Address));
    }
    for (const std::string& folder : folders) {
      for (const std::string& file : FolderNames(folder)) {
        const std::optional<PacketName> name = ParsePacketFileName(file);
        if (!name) continue;  // not ours
        if (std::optional<Packet> packet = Validate(folder, file, *name)) {
          arrivals.push_back({folder, file, *name, std::move(*packet)});
        }
      }
    }
    // Each board's packets in the order it wrote them.
    std::sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) {
      return std::tie(a.Name.From.Zone, a.Name.From.Net, a.Name.From.Node, a.Name.Sequence) <
             std::tie(b.Name.From.Zone, b.Name.From.Net, b.Name.From.Node, b.Name.Sequence);
    });
    for (const Arrival& arrival : arrivals) File(arrival);
    ForgetVanishedFilings();
    return refused_ > 0 ? 1 : 0;
  }

 private:
  // A board's own inbound folder, "zone.net.node" in the inbound, where the
  // mailer puts what comes in that board's sessions when the sysop gives
  // it that node's inbound box. Once it exists, a packet from that board
  // is taken from there only, and nothing else is taken from there: the
  // sender is then the one whose password opened the session, not merely
  // the one the packet names.
  std::string OwnFolder(const FtnAddress& a) const {
    return league_.Inbound + "/" + std::to_string(a.Zone) + "." + std::to_string(a.Net) + "." +
           std::to_string(a.Node);
  }
  bool HasOwnFolder(const FtnAddress& a) const {
    struct stat st;
    return CurrentFileSystem().StatPath(OwnFolder(a), st) == 0 && S_ISDIR(st.st_mode);
  }
  // Where the board's packets are taken from.
  std::string FolderFor(const FtnAddress& a) const {
    return HasOwnFolder(a) ? OwnFolder(a) : league_.Inbound;
  }

  // The packet, or none when it was refused.
  std::optional<Packet> Validate(const std::string& folder, const std::string& file,
                                 const PacketName& name) {
    const std::string from = FormatFtnAddress(name.From);
    if (league_.BoardAt(name.From) == nullptr) {
      Refuse(folder, file, from, "unknown sender " + from + ": not in [boards]");
      return std::nullopt;
    }
    if (folder != FolderFor(name.From)) {
      Refuse(folder, file, from,
             folder == league_.Inbound
                 ? "from " + from + ", whose packets come to " + OwnFolder(name.From) + " only"
                 : "in another board's inbound folder, " + folder);
      return std::nullopt;
    }
    if (!(name.To == league_.Address)) {
      Refuse(folder, file, from,
             "addressed to " + FormatFtnAddress(name.To) + ", not to this board");
      return std::nullopt;
    }
    const StrangerFile arrived = ReadStrangerFile(folder + "/" + file, kPacketSizeLimit);
    switch (arrived.Is) {
      case StrangerFile::Kind::kMissing: return std::nullopt;  // gone meanwhile
      case StrangerFile::Kind::kNotAFile:
        Refuse(folder, file, from, "not a plain file (a link, a folder or a device)");
        return std::nullopt;
      case StrangerFile::Kind::kOversized:
        Refuse(folder, file, from,
               "oversized: " + std::to_string(arrived.Size) + " bytes, the limit is " +
                   std::to_string(kPacketSizeLimit));
        return std::nullopt;
      case StrangerFile::Kind::kBytes: break;
    }
    std::string reason;
    std::optional<Packet> packet = ReadPacket(arrived.Bytes, reason);
    if (!packet) {
      Refuse(folder, file, from, reason);
      return std::nullopt;
    }
    if (!(packet->From == name.From) || !(packet->To == name.To) ||
        packet->Sequence != name.Sequence) {
      Refuse(folder, file, from,
             "the name does not match the contents (from " + FormatFtnAddress(packet->From) +
                 ", to " + FormatFtnAddress(packet->To) + ", sequence " +
                 std::to_string(packet->Sequence) + ")");
      return std::nullopt;
    }
    return packet;
  }

  void File(const Arrival& arrival) {
    const std::string from = FormatFtnAddress(arrival.Name.From);
    const LeagueBoard& board = *league_.BoardAt(arrival.Name.From);
    BoardState& known = state_.Boards[from];
    if (known.Filing != arrival.File) {
      if (arrival.Name.Sequence <= known.Sequence) {
        Refuse(
            arrival.Folder, arrival.File, from,
            (arrival.Name.Sequence == known.Sequence ? "repeated: sequence " : "older: sequence ") +
                std::to_string(arrival.Name.Sequence) + ", the newest taken from " + from + " is " +
                std::to_string(known.Sequence));
        return;
      }
      std::vector<RemoteMemberRecord> snapshot;
      for (const PacketMember& member : arrival.Contents.Members) {
        snapshot.push_back(RemoteRecord(member, board.Address, board.Name));
      }
      ReplaceLeagueFile(WithSnapshot(ReadLeagueFile(), league_, board.Address, snapshot));
      known.Sequence = arrival.Name.Sequence;
      known.Written = arrival.Contents.Written;
      known.TakenAt = UtcNow();
      known.Members = static_cast<long>(snapshot.size());
      known.Filing = arrival.File;
      known.Delivered = 0;
      SaveNetState(state_);
    }
    const auto& messages = arrival.Contents.Messages;
    long delivered = 0, dropped = 0;
    for (std::size_t i = static_cast<std::size_t>(known.Delivered); i < messages.size(); ++i) {
      const PacketMessage& message = messages[i];
      if (AddresseeHolds(message.ToNo, message.ToName)) {
        const auto no = static_cast<std::int16_t>(message.ToNo);
        WithDoorFile(MailboxFileName(no), [&] {
          AppendToMailbox(no, MessageBlock(message.FromName + "@" + board.Name, message.Lines));
        });
        ++known.MessagesIn;
        ++delivered;
      } else {
        ++known.Dropped;
        ++dropped;
      }
      ++known.Delivered;
      SaveNetState(state_);
    }
    RemoveFile(arrival.Folder + "/" + arrival.File);
    known.Filing.clear();
    SaveNetState(state_);
    out_ << board.Name << " (" << from << "): sequence " << arrival.Name.Sequence << ", "
         << known.Members << " member(s), " << delivered << " message(s) delivered";
    if (dropped > 0) out_ << ", " << dropped << " dropped (addressee gone)";
    out_ << "\n";
  }

  // A filing noted in net/state whose packet is no longer in the inbound
  // ended after the packet was removed.
  void ForgetVanishedFilings() {
    bool changed = false;
    for (auto& [address, known] : state_.Boards) {
      FtnAddress a;
      if (known.Filing.empty() || !ParseFtnAddress(address, a)) continue;
      if (!PathExists(FolderFor(a) + "/" + known.Filing)) {
        known.Filing.clear();
        changed = true;
      }
    }
    if (changed) SaveNetState(state_);
  }

  // Moves the packet to net/bad/ with NAME.why beside it, and counts it.
  void Refuse(const std::string& folder, const std::string& file, const std::string& from,
              const std::string& reason) {
    std::string target = std::string(kNetBadFolder) + "/" + file;
    for (int n = 2; PathExists(target) || PathExists(target + ".why"); ++n) {
      target = std::string(kNetBadFolder) + "/" + file + "." + std::to_string(n);
    }
    WriteNewFileWhole(target + ".why", reason + "\n");
    MoveFile(folder + "/" + file, target);
    const bool known_sender = [&] {
      FtnAddress address;
      return ParseFtnAddress(from, address) && league_.BoardAt(address) != nullptr;
    }();
    if (known_sender) ++state_.Boards[from].Refused;
    AddRefusal(state_, {UtcNow(), file, from, reason});
    SaveNetState(state_);
    err_ << "pairnet: refused " << file << " from " << from << ": " << reason << "; moved to "
         << target << "\n";
    ++refused_;
  }

  std::ostream& out_;
  std::ostream& err_;
  const LeagueSettings league_;
  NetState state_;
  int refused_ = 0;
};

}  // namespace

int RunImport(std::ostream& out, std::ostream& err) { return Importer(out, err).Run(); }
