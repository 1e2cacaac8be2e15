// A packet from another board of the league, as the input has it: the
// reader either refuses it with a reason, or accepts a packet that keeps
// every rule of the format (texts printable and within their lengths,
// genders M or F, answers 0 to 4, no member number twice, the limits on
// members and messages) and that comes back unchanged when it is written
// and read again.
//
// An input that starts with "B:" is a body: the header around it is made
// here, with its true length and checksum, so that the fuzzer reaches the
// checks of the fields as easily as those of the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "doorkit/cp437.h"
#include "members/retired_member.h"
#include "net/crc32.h"
#include "net/packet.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

void RequireText(const std::string& text, std::size_t least, std::size_t most) {
  Require(text.size() >= least && text.size() <= most && IsPrintableCp437(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string file;
  if (input.starts_with("B:")) {
    input.remove_prefix(2);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(input)));
    file = "{\"body_bytes\":" + std::to_string(input.size()) + ",\"crc32\":\"" + crc +
           "\",\"format\":\"pairloom-league\",\"version\":1}\n" + std::string(input);
    input = file;
  }
  const std::string_view bytes = input;
  std::string reason;
  const std::optional<Packet> packet = ReadPacket(bytes, reason);
  if (!packet) {
    Require(!reason.empty() && IsPrintableCp437(reason));
    return 0;
  }
  Require(packet->From.Zone >= 1 && packet->To.Zone >= 1 && !(packet->From == packet->To));
  Require(packet->Sequence >= 1);
  RequireText(packet->BoardName, 1, kBoardNameLimit);
  Require(packet->Members.size() <= static_cast<std::size_t>(kMaxRecords - 1));
  std::set<std::uint16_t> numbers;
  for (const PacketMember& m : packet->Members) {
    Require(m.No >= 1 && m.No < kMaxRecords && numbers.insert(m.No).second);
    Require(m.Gender == 'F' || m.Gender == 'M');
    RequireText(m.Name, 1, 40);
    Require(m.Name != kRetiredName);
    RequireText(m.Skin, 0, 40);
    for (const std::string* t : {&m.Height, &m.Weight, &m.Hair, &m.Eye, &m.Age})
      RequireText(*t, 0, 10);
    RequireText(m.Description, 0, 80);
    for (const std::uint8_t a : m.Answers) Require(a <= 4);
  }
  Require(packet->Messages.size() <= kPacketMessageLimit);
  for (const PacketMessage& m : packet->Messages) {
    Require(m.ToNo >= 1 && m.ToNo < kMaxRecords);
    RequireText(m.ToName, 1, kMessageNameLimit);
    RequireText(m.FromName, 1, kMessageNameLimit);
    Require(m.Lines.size() <= kMessageLinesLimit);
    for (const std::string& line : m.Lines) RequireText(line, 1, kMessageLineLimit);
  }
  std::string again_reason;
  const std::optional<Packet> again = ReadPacket(WritePacket(*packet), again_reason);
  Require(again.has_value() && *again == *packet);
  return 0;
}
