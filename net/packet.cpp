/*
 * Turns a Packet into its file form and back, and does the same for packet file names. The form is
 * one JSON header line with the body's length and CRC-32, a newline, then the JSON body with
 * nothing after it. ReadPacket checks from the outside in: size, header, length, checksum, JSON,
 * and then each field through ReadBody and the readers it calls. The first check that fails throws
 * a Refusal, which ReadPacket turns into the reason, so callers see a whole packet or none. Text
 * is UTF-8 in the file and code page 437 in the Packet, converted on the way in and out.
 */
#include "net/packet.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "doorkit/cp437.h"
#include "members/retired_member.h"
#include "net/crc32.h"

namespace {

using nlohmann::json;

constexpr std::string_view kFormat = "pairloom-league";
// The header line is short; anything longer is not one of ours.
constexpr std::size_t kHeaderLimit = 256;

// The text fields of a member: key, field, longest (the record's capacity)
// and whether it may be empty.
struct MemberText {
  const char* key;
  std::string PacketMember::*field;
  std::size_t limit;
  bool required;
};
// ReadMember and MemberJson both run over this table, so reading and writing agree on the fields.
// A key added here also has to go into kMemberKeys, or CheckKeys refuses every member that carries
// it.
constexpr MemberText kMemberTexts[] = {
    {"name", &PacketMember::Name, 40, true},
    {"skin", &PacketMember::Skin, 40, false},
    {"height", &PacketMember::Height, 10, false},
    {"weight", &PacketMember::Weight, 10, false},
    {"hair", &PacketMember::Hair, 10, false},
    {"eye", &PacketMember::Eye, 10, false},
    {"age", &PacketMember::Age, 10, false},
    {"description", &PacketMember::Description, 80, false},
};
// These key sets are exact: adding or removing a field changes what other boards accept, so it
// goes together with a new kPacketVersion.
const std::set<std::string> kBodyKeys = {"from",    "to",      "board",   "sequence",
                                         "written", "members", "messages"};
const std::set<std::string> kMemberKeys = {"no",     "name",        "gender", "age",
                                           "hair",   "eye",         "skin",   "height",
                                           "weight", "description", "answers"};
const std::set<std::string> kMessageKeys = {"to_no", "to_name", "from_name", "lines"};
const std::set<std::string> kHeaderKeys = {"format", "version", "body_bytes", "crc32"};

std::string Hex(std::uint32_t value, int digits) {
  // Room for 8 digits and the ending zero, the most that 32 bits need. Shorter values are padded:
  // 21 in 4 digits is "0015".
  char text[9];
  std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
  return text;
}

// A refusal: the reason, and no packet.
struct Refusal {
  // Thrown by the readers below and caught in ReadPacket; it does not leave this file.
  std::string reason;
};

// The object's keys must be exactly `keys`.
void CheckKeys(const json& object, const std::set<std::string>& keys, const std::string& where) {
  if (!object.is_object()) throw Refusal{where + "is not a JSON object"};
  for (const auto& [key, value] : object.items()) {
    if (keys.count(key) == 0) throw Refusal{where + "holds an unknown field \"" + key + "\""};
  }
  for (const std::string& key : keys) {
    if (!object.contains(key)) throw Refusal{where + "lacks the field \"" + key + "\""};
  }
}

// Printable code page 437 text of `least` to `limit` bytes.
std::string Text(const json& value, const std::string& what, std::size_t least, std::size_t limit) {
  if (!value.is_string()) throw Refusal{what + " is not a text"};
  const std::optional<std::string> bytes =
      Utf8ToPrintableCp437(value.get_ref<const std::string&>());
  if (!bytes) throw Refusal{what + " holds a control byte or a character outside code page 437"};
  if (bytes->size() < least) throw Refusal{what + " is empty"};
  // The length is taken after the conversion, one byte for each character, so an "é" counts 1
  // although it is 2 bytes in the packet's UTF-8.
  if (bytes->size() > limit) {
    throw Refusal{what + " is longer than " + std::to_string(limit) + " characters"};
  }
  return *bytes;
}

std::uint64_t Whole(const json& value, const std::string& what, std::uint64_t least,
                    std::uint64_t most) {
  // A number written with a fraction or exponent, such as 1.0, is a floating-point value to the
  // parser and is refused here.
  if (!value.is_number_integer()) throw Refusal{what + " is not a whole number"};
  // The parser stores whole numbers from 0 up as unsigned, so a signed one is negative. It must be
  // refused before get<std::uint64_t>, which would wrap -1 round to a huge value.
  if (!value.is_number_unsigned()) throw Refusal{what + " is out of range"};  // below 0
  const std::uint64_t n = value.get<std::uint64_t>();
  // Callers narrow the result to 16 or 32 bits, so `most` must fit the type they cast to.
  if (n < least || n > most) throw Refusal{what + " is out of range"};
  return n;
}

FtnAddress Address(const json& value, const std::string& what) {
  FtnAddress address;
  if (!value.is_string() || !ParseFtnAddress(value.get_ref<const std::string&>(), address)) {
    throw Refusal{what + " is not an address zone:net/node"};
  }
  return address;
}

// "YYYY-MM-DDTHH:MM:SSZ", each part in its range.
bool IsUtcTime(std::string_view t) {
  if (t.size() != 20) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // The literal is a pattern: '0' stands for any digit, and every other character must match
    // itself.
    const char expected = "0000-00-00T00:00:00Z"[i];
    if (expected == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != expected) return false;
  }
  // std::stoi cannot throw here, as the loop above has let only digits through at these places.
  auto number = [&](std::size_t at, std::size_t n) {
    return std::stoi(std::string(t.substr(at, n)));
  };
  // Second 60 is allowed for a leap second.
  return number(5, 2) >= 1 && number(5, 2) <= 12 && number(8, 2) >= 1 && number(8, 2) <= 31 &&
         number(11, 2) <= 23 && number(14, 2) <= 59 && number(17, 2) <= 60;
}

PacketMember ReadMember(const json& object, std::size_t index) {
  // Reasons count from 1, so index 0 is reported as "member 1".
  const std::string where = "member " + std::to_string(index + 1);
  CheckKeys(object, kMemberKeys, where + " ");
  PacketMember member;
  member.No = static_cast<std::uint16_t>(Whole(object["no"], where + ": no", 1, kMaxRecords - 1));
  // `text.field` is a pointer to a member, so each pass fills a different string of `member`.
  for (const MemberText& text : kMemberTexts) {
    member.*text.field =
        Text(object[text.key], where + ": " + text.key, text.required ? 1 : 0, text.limit);
  }
  // The name is compared after conversion, in the code page 437 form the Packet holds.
  if (member.Name == kRetiredName) throw Refusal{where + ": a retired member"};
  const json& gender = object["gender"];
  if (!gender.is_string() || (gender != "F" && gender != "M")) {
    throw Refusal{where + ": gender is not M or F"};
  }
  member.Gender = gender.get_ref<const std::string&>()[0];
  const json& answers = object["answers"];
  // The length must be exact before the loop below indexes the digits up to MaxQuestion.
  if (!answers.is_string() || answers.get_ref<const std::string&>().size() != MaxQuestion) {
    throw Refusal{where + ": answers are not " + std::to_string(MaxQuestion) + " digits"};
  }
  const std::string& digits = answers.get_ref<const std::string&>();
  for (int q = 0; q < MaxQuestion; ++q) {
    if (digits[q] < '0' || digits[q] > '4') throw Refusal{where + ": an answer is not 0 to 4"};
    // Turns the digit into its value: '3' becomes 3.
    member.Answers[q] = static_cast<std::uint8_t>(digits[q] - '0');
  }
  return member;
}

PacketMessage ReadMessage(const json& object, std::size_t index) {
  const std::string where = "message " + std::to_string(index + 1);
  CheckKeys(object, kMessageKeys, where + " ");
  PacketMessage message;
  message.ToNo =
      static_cast<std::uint16_t>(Whole(object["to_no"], where + ": to_no", 1, kMaxRecords - 1));
  message.ToName = Text(object["to_name"], where + ": to_name", 1, kMessageNameLimit);
  message.FromName = Text(object["from_name"], where + ": from_name", 1, kMessageNameLimit);
  const json& lines = object["lines"];
  if (!lines.is_array() || lines.size() > kMessageLinesLimit) {
    throw Refusal{where + ": lines are not a list of at most " +
                  std::to_string(kMessageLinesLimit)};
  }
  // An empty line is refused, but an empty list of lines is not.
  for (const json& line : lines) {
    message.Lines.push_back(Text(line, where + ": a line", 1, kMessageLineLimit));
  }
  return message;
}

Packet ReadBody(const json& body) {
  CheckKeys(body, kBodyKeys, "the body ");
  Packet packet;
  packet.From = Address(body["from"], "from");
  packet.To = Address(body["to"], "to");
  // Compared as parsed addresses, not as texts.
  if (packet.From == packet.To) throw Refusal{"from and to are the same board"};
  packet.BoardName = Text(body["board"], "board", 1, kBoardNameLimit);
  packet.Sequence = static_cast<std::uint32_t>(Whole(body["sequence"], "sequence", 1, 0xFFFFFFFFu));
  const json& written = body["written"];
  if (!written.is_string() || !IsUtcTime(written.get_ref<const std::string&>())) {
    throw Refusal{"written is not a UTC time YYYY-MM-DDTHH:MM:SSZ"};
  }
  packet.Written = written.get<std::string>();
  const json& members = body["members"];
  // Member numbers run from 1 to kMaxRecords - 1 and may not repeat, so a longer list could not be
  // valid.
  if (!members.is_array() || members.size() > static_cast<std::size_t>(kMaxRecords - 1)) {
    throw Refusal{"members are not a list of at most " + std::to_string(kMaxRecords - 1)};
  }
  std::set<std::uint16_t> numbers;
  for (std::size_t i = 0; i < members.size(); ++i) {
    packet.Members.push_back(ReadMember(members[i], i));
    // insert reports false in `second` when the number is already in the set. The reason gives
    // both the place in the list and the number.
    if (!numbers.insert(packet.Members.back().No).second) {
      throw Refusal{"member " + std::to_string(i + 1) + ": no " +
                    std::to_string(packet.Members.back().No) + " comes twice"};
    }
  }
  const json& messages = body["messages"];
  if (!messages.is_array() || messages.size() > kPacketMessageLimit) {
    throw Refusal{"messages are not a list of at most " + std::to_string(kPacketMessageLimit)};
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    packet.Messages.push_back(ReadMessage(messages[i], i));
  }
  return packet;
}

// The header's body length and checksum.
std::pair<std::size_t, std::uint32_t> ReadHeader(std::string_view line) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
  // refuses.
  const json header = json::parse(line, nullptr, false);
  if (header.is_discarded() || !header.is_object() || !header.contains("format") ||
      header["format"] != std::string(kFormat)) {
    throw Refusal{"not a league packet"};
  }
  if (!header.contains("version") || !header["version"].is_number_unsigned()) {
    throw Refusal{"the header has no version"};
  }
  if (header["version"] != kPacketVersion) {
    throw Refusal{"version " + header["version"].dump() + " is not understood here (version " +
                  std::to_string(kPacketVersion) + " is)"};
  }
  CheckKeys(header, kHeaderKeys, "the header ");
  const std::uint64_t body_bytes = Whole(header["body_bytes"], "body_bytes", 2, kPacketSizeLimit);
  const json& crc = header["crc32"];
  // Just the form Hex writes is taken: 8 lower-case digits. After this check std::stoul can
  // neither throw nor exceed 32 bits.
  if (!crc.is_string() || crc.get_ref<const std::string&>().size() != 8 ||
      crc.get_ref<const std::string&>().find_first_not_of("0123456789abcdef") !=
          std::string::npos) {
    throw Refusal{"crc32 is not 8 hex digits"};
  }
  return {static_cast<std::size_t>(body_bytes),
          static_cast<std::uint32_t>(std::stoul(crc.get<std::string>(), nullptr, 16))};
}

json MemberJson(const PacketMember& member) {
  json object = {{"no", member.No}, {"gender", std::string(1, member.Gender)}};
  for (const MemberText& text : kMemberTexts) object[text.key] = Cp437ToUtf8(member.*text.field);
  std::string answers;
  // One digit for each answer, in order: 0, 4, 2 becomes "042". ReadMember takes only 0 to 4, so
  // the answers must already be in that range.
  for (const std::uint8_t a : member.Answers) answers += static_cast<char>('0' + a);
  object["answers"] = answers;
  return object;
}

json MessageJson(const PacketMessage& message) {
  json lines = json::array();
  for (const std::string& line : message.Lines) lines.push_back(Cp437ToUtf8(line));
  return {{"to_no", message.ToNo},
          {"to_name", Cp437ToUtf8(message.ToName)},
          {"from_name", Cp437ToUtf8(message.FromName)},
          {"lines", lines}};
}

// Takes 12 hex digits, 4 each for zone, net and node: "001500010065" is 21:1/101. The caller must
// have checked the length and digits, as std::stoul throws on text that is no number.
bool ParseHexAddress(std::string_view hex, FtnAddress& address) {
  std::uint16_t parts[3];
  for (int i = 0; i < 3; ++i) {
    parts[i] =
        static_cast<std::uint16_t>(std::stoul(std::string(hex.substr(4 * i, 4)), nullptr, 16));
  }
  address = FtnAddress{parts[0], parts[1], parts[2]};
  // Zone 0 is no valid address; the outgoing queue refuses it too.
  return address.Zone >= 1;
}

// A reason as the sysop reads it on a terminal and in net/bad/: what came
// from the packet itself (a field's name, the parser's excerpt) keeps only
// its printable ASCII characters, the rest become '?'.
std::string PrintableReason(std::string reason) {
  constexpr std::size_t kLimit = 200;
  if (reason.size() > kLimit) reason.resize(kLimit);
  for (char& c : reason) {
    // Where char is signed, bytes from 128 up are negative and caught by the first test; where it
    // is unsigned, by the second. A character of several UTF-8 bytes becomes as many '?'.
    if (c < 32 || c > 126) c = '?';
  }
  return reason;
}

}  // namespace

std::string WritePacket(const Packet& packet) {
  json members = json::array();
  for (const PacketMember& member : packet.Members) members.push_back(MemberJson(member));
  json messages = json::array();
  for (const PacketMessage& message : packet.Messages) messages.push_back(MessageJson(message));
  const json body = {{"from", FormatFtnAddress(packet.From)},
                     {"to", FormatFtnAddress(packet.To)},
                     {"board", Cp437ToUtf8(packet.BoardName)},
                     {"sequence", packet.Sequence},
                     {"written", packet.Written},
                     {"members", members},
                     {"messages", messages}};
  // The body is made into text first because the header states its length and checksum. Both must
  // come from exactly the bytes that are appended below.
  const std::string body_text = body.dump();
  const json header = {{"format", kFormat},
                       {"version", kPacketVersion},
                       {"body_bytes", body_text.size()},
                       {"crc32", Hex(Crc32(body_text), 8)}};
  // dump() without an indent writes no line breaks, so the first newline in the file ends the
  // header. None may follow the body, since ReadPacket refuses extra bytes.
  return header.dump() + "\n" + body_text;
}

// `reason` is set only when no packet is returned; on success it keeps what the caller had in it.
std::optional<Packet> ReadPacket(std::string_view bytes, std::string& reason) {
  try {
    if (bytes.size() > kPacketSizeLimit) {
      throw Refusal{"oversized: " + std::to_string(bytes.size()) + " bytes, the limit is " +
                    std::to_string(kPacketSizeLimit)};
    }
    // The search stops after kHeaderLimit bytes, so a large file that is no packet is not scanned
    // to its end.
    const std::size_t end = bytes.substr(0, kHeaderLimit).find('\n');
    if (end == std::string_view::npos) {
      // A short file that begins like a JSON object is taken for a header that broke off; anything
      // else is called foreign.
      throw Refusal{bytes.size() < kHeaderLimit && bytes.starts_with("{\"")
                        ? "truncated: the header line is cut short"
                        : "not a league packet"};
    }
    const auto [body_bytes, crc] = ReadHeader(bytes.substr(0, end));
    const std::string_view body = bytes.substr(end + 1);
    // The length is compared before the checksum so that a cut transfer gets the clearer reason:
    // with 500 bytes stated and 320 there, "truncated: 320 of 500 body bytes".
    if (body.size() < body_bytes) {
      throw Refusal{"truncated: " + std::to_string(body.size()) + " of " +
                    std::to_string(body_bytes) + " body bytes"};
    }
    if (body.size() > body_bytes) {
      throw Refusal{std::to_string(body.size() - body_bytes) + " bytes after the body"};
    }
    // Checked before parsing, so damage in transit is reported as such and not as bad JSON or a
    // bad field.
    if (Crc32(body) != crc) throw Refusal{"wrong checksum"};
    const json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) throw Refusal{"the body is not JSON"};
    return ReadBody(parsed);
  } catch (const Refusal& refusal) {
    reason = PrintableReason(refusal.reason);
  } catch (const json::exception& e) {
    reason = PrintableReason(std::string("malformed: ") + e.what());
  }
  return std::nullopt;
}

// From 21:1/101 to 21:1/102 with sequence 7 gives "pl", "001500010065", "001500010066", "00000007"
// and ".pln" in one string. The fixed widths make names of one sender and addressee sort by
// sequence.
std::string PacketFileName(const PacketName& name) {
  auto address = [](const FtnAddress& a) {
    return Hex(a.Zone, 4) + Hex(a.Net, 4) + Hex(a.Node, 4);
  };
  return "pl" + address(name.From) + address(name.To) + Hex(name.Sequence, 8) + ".pln";
}

std::optional<PacketName> ParsePacketFileName(std::string_view file_name) {
  // 38 characters: "pl", two addresses of 12 digits, 8 digits of sequence and ".pln".
  constexpr std::size_t kLength = 2 + 12 + 12 + 8 + 4;
  if (file_name.size() != kLength || !file_name.starts_with("pl") || !file_name.ends_with(".pln")) {
    return std::nullopt;
  }
  const std::string_view hex = file_name.substr(2, 32);
  // Upper-case digits are refused, so a name has one spelling, the one PacketFileName writes. The
  // check also keeps out signs and spaces, which std::stoul would accept.
  if (hex.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  PacketName name;
  if (!ParseHexAddress(hex.substr(0, 12), name.From) ||
      !ParseHexAddress(hex.substr(12, 12), name.To)) {
    return std::nullopt;
  }
  name.Sequence =
      static_cast<std::uint32_t>(std::stoul(std::string(hex.substr(24, 8)), nullptr, 16));
  // Matches ReadBody, where sequence numbers start at 1.
  if (name.Sequence == 0) return std::nullopt;
  return name;
}
