// The league packet: what a good packet carries comes back whole, and every
// kind of damage or out-of-range field is refused with its reason.
#include "net/packet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "net/crc32.h"

namespace {

using nlohmann::json;

// Two members and two messages, the shortest content that lets the tests below tell the first
// entry of a list from a later one. push_back copies m, so the second member keeps the first one's
// answers and texts and differs in No, Name and Gender alone. The tests rely on these values:
// number 7 is the one made to come twice, and the first message has a second line to change.
Packet SamplePacket() {
  Packet p;
  p.From = {21, 1, 100};
  p.To = {21, 1, 101};
  p.BoardName = "Dragon's Lair";
  p.Sequence = 42;
  p.Written = "2026-12-25T22:13:00Z";
  PacketMember m;
  m.No = 7;
  m.Name = "J\x81rgen \"Jay\" M\x94ller";  // code page 437 letters, a quote
  m.Gender = 'M';
  m.Age = "31";
  m.Hair = "Red";
  m.Eye = "Green";
  m.Skin = "Fair";
  m.Height = "5'11\"";
  m.Weight = "170 lb";
  // 80 bytes in memory become 240 in the file, so this good packet passes only if the limit of 80
  // is counted in characters and not in UTF-8 bytes.
  m.Description = std::string(80, '\xB0');  // the field full, three UTF-8 bytes each
  // The remainder runs 0, 1, 2, 3, 4 and starts again, so each allowed answer makes the round trip
  // and a shift by one place would show.
  for (int q = 0; q < MaxQuestion; ++q) m.Answers[q] = static_cast<std::uint8_t>(q % 5);
  p.Members.push_back(m);
  m.No = 9;
  m.Name = "Ann";
  m.Gender = 'F';
  p.Members.push_back(m);
  p.Messages.push_back({12, "Lara Young", "Finn Hale", {"Hello there!", std::string(60, 'x')}});
  // A message without lines is legal and must come back as an empty list, not be refused.
  p.Messages.push_back({3, "Bo", "Finn Hale", {}});
  return p;
}

// The body of a packet's file, parsed, and a file made from a changed body
// with a header that fits it.
json BodyOf(const std::string& file) { return json::parse(file.substr(file.find('\n') + 1)); }
// Length and checksum are taken from the changed body, without the newline before it. With the old
// header a changed body would stop at the checksum or the length, and the field checks would not
// be reached.
std::string FileWithBody(const std::string& body) {
  // Eight hex digits and the closing null. The zero padding matters, as the reader wants exactly 8
  // digits: a checksum of 0 must read 00000000.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(body));
  return json{{"format", "pairloom-league"},
              {"version", 1},
              {"body_bytes", body.size()},
              {"crc32", crc}}
             .dump() +
         "\n" + body;
}

// EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
// string. A file wrongly accepted is noted as a failure and the caller still compares the reason.
std::string RefusalOf(const std::string& file) {
  std::string reason;
  EXPECT_EQ(ReadPacket(file, reason), std::nullopt);
  return reason;
}

TEST(PacketTest, AGoodPacketComesBackExactlyAsWritten) {
  const Packet sample = SamplePacket();
  const std::string file = WritePacket(sample);
  std::string reason;
  const std::optional<Packet> read = ReadPacket(file, reason);
  ASSERT_TRUE(read) << reason;
  EXPECT_EQ(*read, sample);
  const json body = BodyOf(file);
  EXPECT_EQ(body["members"][0]["name"], "J\u00FCrgen \"Jay\" M\u00F6ller") << "UTF-8 in the file";
  EXPECT_FALSE(body["members"][0].contains("phone"));
  // The header is compared as text. nlohmann::json keeps an object's keys sorted, so the order
  // they are listed in here does not matter. With the newline at index h the body starts at h + 1,
  // which leaves size - h - 1 bytes.
  EXPECT_EQ(file.substr(0, file.find('\n')),
            json({{"format", "pairloom-league"},
                  {"version", 1},
                  {"body_bytes", file.size() - file.find('\n') - 1},
                  {"crc32",
                   [&] {
                     char crc[9];
                     std::snprintf(crc, sizeof crc, "%08x",
                                   Crc32(file.substr(file.find('\n') + 1)));
                     return std::string(crc);
                   }()}})
                .dump());
}

TEST(PacketTest, Crc32IsTheCommonOne) {
  // The published check value of CRC-32. The other tests use Crc32 on both sides and would still
  // pass if it computed something else.
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

TEST(PacketTest, DamagedFilesAreRefusedWithTheirReason) {
  const std::string good = WritePacket(SamplePacket());
  std::string flipped = good;
  // One bit near the end of the body changes while the length stays right, so only the checksum
  // can tell.
  flipped[good.size() - 10] ^= 0x01;
  // The reason is matched as a prefix, so rows may leave out what varies, such as byte counts. The
  // cut at 30 falls before the newline, hence a header reason and not a body one. The binary row
  // gives its length of 4, since a plain literal would end at its first null byte.
  const struct {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"cut in the body", good.substr(0, good.size() - 5), "truncated: "},
      {"cut in the header", good.substr(0, 30), "truncated: the header line is cut short"},
      {"empty", "", "not a league packet"},
      {"a byte changed", flipped, "wrong checksum"},
      {"bytes after the body", good + "\n", "1 bytes after the body"},
      {"oversized", std::string(kPacketSizeLimit + 1, ' '), "oversized: "},
      {"another format",
       R"({"format":"other","version":1})"
       "\n{}",
       "not a league packet"},
      {"a later version",
       R"({"format":"pairloom-league","version":2,"body_bytes":2,"crc32":"00000000"})"
       "\n{}",
       "version 2 is not understood here (version 1 is)"},
      {"a checksum that is no number",
       R"({"format":"pairloom-league","version":1,"body_bytes":2,"crc32":"xyz"})"
       "\n{}",
       "crc32 is not 8 hex digits"},
      {"a body that is not JSON", FileWithBody("{nope"), "the body is not JSON"},
      {"binary", std::string("\x00\x01\xff\n", 4), "not a league packet"},
  };
  for (const auto& c : cases) {
    // The second call of RefusalOf runs only when the check fails, as gtest evaluates the streamed
    // text then.
    EXPECT_TRUE(RefusalOf(c.file).starts_with(c.reason)) << c.what << ": " << RefusalOf(c.file);
  }
}

TEST(PacketTest, FieldsOutOfRangeAreRefusedWithTheField) {
  const json good = BodyOf(WritePacket(SamplePacket()));
  // Pointers count from 0 and reasons from 1, so /members/1 is "member 2". Length rows are one
  // over the limit, such as 41 for 40. The row of 46 ones and a 5 has the right 47 digits, so only
  // the last answer is wrong. 4294967296 is 2 to the 32nd, one more than 32 bits hold.
  const struct {
    const char* pointer;  // JSON pointer of the field changed
    json value;
    const char* reason;
  } cases[] = {
      {"/members/0/name", "Jane\x1b[2JDoe", "member 1: name holds a control byte"},
      {"/members/0/name", "Jane\rDoe", "member 1: name holds a control byte"},
      {"/members/0/name", "\u263A", "member 1: name holds a control byte"},  // byte 1's picture
      {"/members/0/name", "", "member 1: name is empty"},
      {"/members/0/name", std::string(41, 'a'), "member 1: name is longer than 40"},
      {"/members/0/name", "(retired member)                        ", "member 1: a retired"},
      {"/members/0/age", "12345678901", "member 1: age is longer than 10"},
      {"/members/0/description", std::string(81, 'a'), "member 1: description is longer"},
      {"/members/0/gender", "X", "member 1: gender is not M or F"},
      {"/members/0/gender", "f", "member 1: gender is not M or F"},
      {"/members/1/answers", std::string(46, '1') + "5", "member 2: an answer is not 0 to 4"},
      {"/members/1/answers", std::string(46, '1'), "member 2: answers are not 47 digits"},
      {"/members/0/no", 0, "member 1: no is out of range"},
      {"/members/0/no", 32767, "member 1: no is out of range"},
      {"/members/0/no", -1, "member 1: no is out of range"},
      {"/members/0/no", 1.5, "member 1: no is not a whole number"},
      {"/members/1/no", 7, "member 2: no 7 comes twice"},
      {"/members/0/phone", "555-1234", "member 1 holds an unknown field \"phone\""},
      {"/messages/0/lines/1", std::string(61, 'x'), "message 1: a line is longer than 60"},
      {"/messages/0/lines/1", "", "message 1: a line is empty"},
      {"/messages/0/lines", json::array({"1", "2", "3", "4", "5", "6"}), "message 1: lines are"},
      {"/messages/1/from_name", std::string(26, 'a'), "message 2: from_name is longer than 25"},
      {"/messages/1/to_no", 40000, "message 2: to_no is out of range"},
      {"/board", std::string(21, 'b'), "board is longer than 20"},
      {"/from", "21:1", "from is not an address"},
      {"/to", "21:1/100", "from and to are the same board"},
      {"/sequence", 0, "sequence is out of range"},
      {"/sequence", 4294967296ULL, "sequence is out of range"},
      {"/written", "yesterday", "written is not a UTC time"},
      {"/members", json::object(), "members are not a list"},
  };
  for (const auto& c : cases) {
    json body = good;
    // Assigning through a pointer creates a key that is not there, which is how the phone row adds
    // its unknown field.
    body[json::json_pointer(c.pointer)] = c.value;
    const std::string reason = RefusalOf(FileWithBody(body.dump()));
    EXPECT_TRUE(reason.starts_with(c.reason)) << c.pointer << ": " << reason;
  }
  // The table can only set values, so a field left out needs its own case.
  json missing = good;
  missing["members"][0].erase("eye");
  EXPECT_EQ(RefusalOf(FileWithBody(missing.dump())), "member 1 lacks the field \"eye\"");
}

TEST(PacketTest, AReasonShowsNoControlBytesFromThePacket) {
  json body = BodyOf(WritePacket(SamplePacket()));
  // The JSON text carries the escape byte as an escape sequence and parsing restores it, so the
  // reason would hold it raw. It must show a question mark there and leave the printable "[2J"
  // alone.
  body["\x1b[2J"] = 1;
  const std::string reason = RefusalOf(FileWithBody(body.dump()));
  EXPECT_EQ(reason, "the body holds an unknown field \"?[2J\"");
}

TEST(PacketTest, FileNamesCarrySenderAddresseeAndSequence) {
  const PacketName name{{21, 1, 100}, {21, 1, 101}, 42};
  // Four hex digits for each part of an address and eight for the sequence: 21:1/100 is 0015 0001
  // 0064, and 42 is 0000002a.
  EXPECT_EQ(PacketFileName(name), "pl0015000100640015000100650000002a.pln");
  const std::optional<PacketName> back = ParsePacketFileName(PacketFileName(name));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->From == name.From && back->To == name.To && back->Sequence == 42);
  // A packet has one spelling of its name only. Import leaves files with other names where they
  // are, so a looser match would take files that belong to the mailer.
  for (const char* other :
       {"pl0015000100640015000100650000002A.pln",  // upper-case hex
        "pl0015000100640015000100650000002a.PLN", "xl0015000100640015000100650000002a.pln",
        "pl001500010064001500010065000002a.pln",      // a digit short
        "pl0000000100640015000100650000002a.pln",     // zone 0
        "pl00150001006400150001006500000000.pln",     // sequence 0
        "pl0015000100640015000100650000002a.pln.dt",  // the mailer's part file
        "00010065.flo", "../etc/passwd"}) {
    EXPECT_EQ(ParsePacketFileName(other), std::nullopt) << other;
  }
}

}  // namespace
