/*
 * Prints a text report that joins the league settings, net/state, the league file, the outgoing
 * queue and the names in net/out. The formatted address ("21:1/101") is the key that ties them
 * together, so each count is built under the same FormatFtnAddress text that net/state uses. The
 * boards of the settings drive the listing: what is held for an address no longer among them gets
 * no section, though its queued messages still count in the total.
 */
#include "net/league_status.h"

#include <map>

#include "doorkit/cp437.h"
#include "net/league_config.h"
#include "net/net_files.h"
#include "net/net_state.h"
#include "net/outgoing_queue.h"
#include "net/snapshot.h"

void ShowStatus(std::ostream& out) {
  const LeagueSettings league = LoadLeague();
  const NetState state = LoadNetState();
  std::map<std::string, long> held;
  for (const RemoteMemberRecord& record : ReadLeagueFile())
    ++held[FormatFtnAddress(BoardAddressOf(record))];
  const OutgoingQueue queue = ReadOutgoingQueue();
  std::map<std::string, long> waiting;
  for (const QueuedMessage& queued : queue.Waiting) ++waiting[FormatFtnAddress(queued.To)];

  out << "This board: " << Cp437ToUtf8(league.BoardName) << " (" << FormatFtnAddress(league.Address)
      << "), last export " << (state.ExportedAt.empty() ? "never" : state.ExportedAt)
      << ", last packet sequence " << state.Sequence << "\n";
  for (const LeagueBoard& board : league.Boards) {
    const std::string address = FormatFtnAddress(board.Address);
    const auto found = state.Boards.find(address);
    // A board that no packet has touched yet has no entry in net/state; the default BoardState
    // then shows zeros and "none taken yet".
    const BoardState known = found == state.Boards.end() ? BoardState{} : found->second;
    out << "\n" << Cp437ToUtf8(board.Name) << " (" << address << ")\n";
    out << "  members held: " << held[address] << "\n";
    // ReadPacket refuses sequence 0, so 0 is free to mean that nothing was taken.
    if (known.Sequence == 0) {
      out << "  newest packet: none taken yet\n";
    } else {
      out << "  newest packet: sequence " << known.Sequence << ", written " << known.Written
          << ", taken " << known.TakenAt << "\n";
    }
    if (!known.Filing.empty()) out << "  filing under way: " << known.Filing << "\n";
    out << "  messages: " << known.MessagesIn << " received, " << known.Dropped
        << " dropped (addressee gone), " << known.MessagesOut << " sent, " << waiting[address]
        << " waiting to go out\n";
    out << "  packets refused: " << known.Refused << "\n";
  }

  out << "\nMessages waiting to go out: " << queue.Waiting.size() << "\n";
  long waiting_packets = 0;
  // FolderNames throws when the folder cannot be read, so a net/out not made yet must count as no
  // packets.
  if (PathExists(kNetOutFolder)) {
    for (const std::string& file : FolderNames(kNetOutFolder)) {
      // Other files in the folder, such as the mailer's flow files, do not parse as packet names
      // and add 0.
      waiting_packets += ParsePacketFileName(file).has_value();
    }
  }
  out << "Packets in " << kNetOutFolder << "/ waiting for the mailer: " << waiting_packets << "\n";
  if (state.Refusals.empty()) {
    out << "Packets refused: none\n";
    return;
  }
  out << "Packets refused (the last " << kKeptRefusals << ", newest last; each is in "
      << kNetBadFolder << "/ with its reason):\n";
  for (const RefusedPacket& r : state.Refusals) {
    out << "  " << r.At << " " << r.File << " from " << r.From << ": " << r.Reason << "\n";
  }
}
