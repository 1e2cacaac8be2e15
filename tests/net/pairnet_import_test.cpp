// pairnet import, in process: good packets filed whole, bad ones refused
// and moved aside with their reason and nothing of them filed, and a run
// stopped by a full disk or a failed rename leaves whole files that the
// next run completes, every message delivered once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "net/league_import.h"
#include "net/league_status.h"
#include "net/net_files.h"
#include "tests/net/league_folder.h"
#include "tests/support/faulty_file_system.h"

namespace {

// Parentheses are needed: with braces this would be a string of two characters, the one with code
// 79 and a hyphen.
const std::string kHyphens(79, '-');

// Fixture for a receiving board with three members. Their order gives the mailbox numbers: Lara
// Young reads dlog1.dat, Bo Lind dlog2.dat and Ann Ek dlog3.dat. A test drops files in the inbound
// with Arrive, calls Import, and checks league.dat, the mailboxes, net/bad and the text of Status.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PersonRecord lara = MakeMember("Lara Young", 'F');
    lara.Phone.Assign("555-0101");
    WriteMemberFile(board_.folder, {lara, MakeMember("Bo Lind", 'M'), MakeMember("Ann Ek", 'F')});
  }

  void Arrive(const Packet& packet) { Arrive(PacketFileNameOf(packet), WritePacket(packet)); }
  // Name and bytes are given apart, so a test can send contents that do not fit the name, or a
  // file that is no packet.
  void Arrive(const std::string& name, const std::string& bytes) {
    board_.folder.Write("in/" + name, bytes);
  }
  int Import() {
    out_.str("");
    err_.str("");
    return RunImport(out_, err_);
  }
  std::string Status() {
    std::ostringstream out;
    ShowStatus(out);
    return out.str();
  }
  std::string Slurp(const std::string& name) { return board_.folder.Slurp(name); }

  LeagueFolder board_;
  std::ostringstream out_, err_;
};

// The text a mailbox must hold for one message, byte for byte: a rule of hyphens, the heading,
// lines indented by ten spaces, a rule again, all ending in CR LF. Without lines the heading and
// the rules remain.
std::string Block(const std::string& from, const std::vector<std::string>& lines) {
  std::string block = kHyphens + "\r\nMessage from " + from + "\r\n";
  for (const std::string& line : lines) block += "          " + line + "\r\n";
  return block + kHyphens + "\r\n";
}

TEST_F(ImportTest, AGoodPacketIsFiledWholeAndLeavesTheInbound) {
  PacketMember jane = SnapshotEntry(5, "Jane Roe", 'F', 3);
  jane.Hair = "Red";
  // One message for each way an addressee can turn out: number and name fit, number 2 belongs to
  // Bo Lind and not to the name given, and a fitting one without lines.
  const Packet packet = PacketFrom(kBoardA, 7, {jane, SnapshotEntry(9, "Max Moe", 'M')},
                                   {{1, "Lara Young", "Finn Hale", {"Hi Lara!", "Write back?"}},
                                    {2, "Somebody Else", "Finn Hale", {"Who holds number 2 now?"}},
                                    {3, "Ann Ek", "Max Moe", {}}});
  Arrive(packet);
  ASSERT_EQ(Import(), 0) << err_.str();

  const std::vector<StoredRemote> held = StoredRemotes(Slurp("league.dat"));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].Person().Name(), "Jane Roe");
  EXPECT_EQ(held[0].Person().HairColor(), "Red");
  EXPECT_EQ(held[0].Person().Gender(), 'F');
  EXPECT_EQ(held[0].Person().Answer(1), 3);
  EXPECT_EQ(held[0].Person().Answer(47), 3);
  // A packet carries 47 answers, so question 48 must be stored as 0 and not as leftover memory.
  EXPECT_EQ(held[0].Person().Answer(48), 0);
  // The 41 bytes at offset 41 are the phone field. All of them must be zero, since a text cleared
  // only at its first byte would keep old contents behind it.
  EXPECT_EQ(held[0].bytes.substr(41, 41), std::string(41, '\0')) << "no phone, not even slack";
  EXPECT_EQ(held[0].BoardName(), "Dragon's Lair") << "as [boards] names the sender";
  EXPECT_EQ(held[0].Address(), "21:1/100");
  // The number the member has on the sending board, not the place in league.dat: the first record
  // here holds 5.
  EXPECT_EQ(held[0].RemoteNo(), 5);
  EXPECT_EQ(held[1].RemoteNo(), 9);

  EXPECT_EQ(Slurp("dlog1.dat"), Block("Finn Hale@Dragon's Lair", {"Hi Lara!", "Write back?"}));
  // The number alone is not enough. Without the check of the name, Bo Lind would get mail meant
  // for somebody else.
  EXPECT_EQ(Slurp("dlog2.dat"), "") << "record 2 no longer holds that name: dropped";
  EXPECT_EQ(Slurp("dlog3.dat"), Block("Max Moe@Dragon's Lair", {}));
  EXPECT_TRUE(board_.Names("in").empty());
  EXPECT_TRUE(board_.Names("net/bad").empty());

  const std::string status = Status();
  EXPECT_NE(status.find("Dragon's Lair (21:1/100)\n  members held: 2\n  newest packet: sequence 7, "
                        "written 2026-12-25T20:00:00Z"),
            std::string::npos)
      << status;
  // The three messages are counted apart: two delivered, and the dropped one not among the
  // received.
  EXPECT_NE(status.find("messages: 2 received, 1 dropped (addressee gone), 0 sent"),
            std::string::npos);
  EXPECT_NE(status.find("Night Owl (21:1/102)\n  members held: 0\n  newest packet: none taken yet"),
            std::string::npos);
}

// A message names its addressee in at most 25 characters, as the door's
// queue holds them; a member here whose name is longer (a member file's
// names may run to 40) gets the messages that give its first 25 with the
// record's number, and no other.
TEST_F(ImportTest, ALongNameIsKnownByItsFirst25Characters) {
  const std::string longer = "Maximilian Aloysius Featherstonehaugh";  // 37
  const std::string first25 = longer.substr(0, 25);
  // Records 2 and 3 agree in their first 25 characters, so only the number in the message can tell
  // the two members apart.
  WriteMemberFile(board_.folder, {MakeMember("Lara Young", 'F'), MakeMember(longer, 'M'),
                                  MakeMember(first25, 'M')});
  struct Case {
    std::uint16_t to_no;
    std::string to_name;
    bool delivered;
  };
  // Cutting applies to a given name of exactly 25 characters. With 24 it is taken as a whole name,
  // which record 2 does not have, although its own name starts that way.
  const Case cases[] = {
      {2, first25, true},                // as the door's queue cut it
      {3, first25, true},                // a name of exactly 25, whole
      {2, longer.substr(0, 24), false},  // fewer than 25: the whole name or nothing
      {2, first25.substr(0, 24) + "X", false},
      {1, "Lara Youn", false},  // a name of fewer than 25 is matched whole
  };
  std::uint32_t sequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to_name);
    const std::string mailbox = "dlog" + std::to_string(c.to_no) + ".dat";
    board_.folder.Write(mailbox, "");
    // The sequence must grow with each packet, or the second one would be refused as repeated
    // before its message was looked at.
    Arrive(PacketFrom(kBoardA, ++sequence, {}, {{c.to_no, c.to_name, "Kim", {"Hi"}}}));
    ASSERT_EQ(Import(), 0) << err_.str();
    EXPECT_EQ(Slurp(mailbox), c.delivered ? Block("Kim@Dragon's Lair", {"Hi"}) : "");
  }
  // The counts add up over the five runs: the first two rows are delivered and the last three
  // dropped.
  EXPECT_NE(Status().find("messages: 2 received, 3 dropped"), std::string::npos) << Status();
}

TEST_F(ImportTest, ASnapshotReplacesTheBoardsLastOneAndKeepsTheOthers) {
  // Both boards start at sequence 1, which works because the newest sequence is kept for each
  // sender by itself.
  Arrive(PacketFrom(kBoardA, 1,
                    {SnapshotEntry(1, "Old A One", 'F'), SnapshotEntry(2, "Old A Two", 'M')}));
  Arrive(PacketFrom(kBoardC, 1, {SnapshotEntry(4, "C Four", 'F')}));
  ASSERT_EQ(Import(), 0) << err_.str();
  // Two packets of A in one run are taken in the order A wrote them.
  Arrive(PacketFrom(kBoardA, 3, {SnapshotEntry(2, "New A Two", 'M')}));
  Arrive(PacketFrom(kBoardA, 2, {SnapshotEntry(1, "Mid A One", 'F')},
                    {{1, "Lara Young", "Kim", {"from the middle packet"}}}));
  ASSERT_EQ(Import(), 0) << err_.str();
  std::vector<std::string> names;
  for (const StoredRemote& r : StoredRemotes(Slurp("league.dat"))) {
    names.push_back(r.Person().Name() + "@" + r.BoardName());
  }
  // Packet 3 replaced all that packet 2 had filed for A, including the member it no longer lists.
  // C sent nothing new and keeps its entry.
  EXPECT_EQ(names, (std::vector<std::string>{"New A Two@Dragon's Lair", "C Four@Night Owl"}));
  EXPECT_EQ(Slurp("dlog1.dat"), Block("Kim@Dragon's Lair", {"from the middle packet"}));
}

TEST_F(ImportTest, ABadPacketIsMovedAsideWithItsReasonAndNothingOfItIsFiled) {
  // Sets the state the cases start from: sequence 10 taken from A, and a league.dat that must not
  // change from here on.
  Arrive(PacketFrom(kBoardA, 10, {SnapshotEntry(1, "Jane Roe", 'F')}));
  ASSERT_EQ(Import(), 0) << err_.str();
  const std::string league_before = Slurp("league.dat");

  // Sequence 11 would be accepted and would show: it changes a member's name and leaves mail for
  // Lara. The cases spoil this packet, so anything filed from them is noticed.
  const Packet good = PacketFrom(kBoardA, 11, {SnapshotEntry(1, "Changed", 'F')},
                                 {{1, "Lara Young", "Finn", {"must not arrive"}}});
  const std::string good_bytes = WritePacket(good);
  std::string flipped = good_bytes;
  flipped[flipped.size() - 3] ^= 0x20;
  Packet answer = good;
  // WritePacket writes out-of-range values as they are and with a header that fits, so only the
  // reader's field checks can stop this packet and the next.
  answer.Members[0].Answers[4] = 5;
  Packet control = good;
  control.Members[0].Name = "Jane\x1b[5mRoe";
  Packet to_other = good;
  to_other.To = kBoardC;
  const FtnAddress stranger{21, 1, 666};
  Packet unknown = good;
  unknown.From = stranger;
  // Repeated and older differ by one: the newest taken is 10, so 10 is repeated and 9 is older. In
  // the last row the name says 12 and the contents say 11, each fine by itself.
  const struct {
    const char* what;
    std::string name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"truncated", PacketFileNameOf(good), good_bytes.substr(0, good_bytes.size() / 2),
       "truncated: "},
      {"wrong checksum", PacketFileNameOf(good), flipped, "wrong checksum"},
      {"answer out of range", PacketFileNameOf(good), WritePacket(answer),
       "member 1: an answer is not 0 to 4"},
      {"control bytes in a name", PacketFileNameOf(good), WritePacket(control),
       "member 1: name holds a control byte"},
      {"repeated", PacketFileNameOf(PacketFrom(kBoardA, 10, {})),
       WritePacket(PacketFrom(kBoardA, 10, {})),
       "repeated: sequence 10, the newest taken from 21:1/100 is 10"},
      {"older", PacketFileNameOf(PacketFrom(kBoardA, 9, {})),
       WritePacket(PacketFrom(kBoardA, 9, {})),
       "older: sequence 9, the newest taken from 21:1/100 is 10"},
      {"unknown sender", PacketFileNameOf(unknown), WritePacket(unknown),
       "unknown sender 21:1/666: not in [boards]"},
      {"another addressee", PacketFileName({kBoardA, kBoardC, 11}), WritePacket(to_other),
       "addressed to 21:1/102, not to this board"},
      {"name and contents differ", PacketFileName({kBoardA, kBoardB, 12}), good_bytes,
       "the name does not match the contents"},
  };
  // The cases share one board. A refused packet does not move the newest sequence, which stays 10,
  // so packet 11 can be used again from row to row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Arrive(c.name, c.bytes);
    EXPECT_EQ(Import(), 1);
    EXPECT_NE(err_.str().find(c.reason), std::string::npos) << err_.str();
    EXPECT_EQ(Slurp("league.dat"), league_before);
    EXPECT_EQ(Slurp("dlog1.dat"), "");
    EXPECT_TRUE(board_.Names("in").empty());
    const std::vector<std::string> bad = board_.Names("net/bad");
    ASSERT_FALSE(bad.empty());
    // The newest refusal is the last the status lists; its file is in net/bad.
    const std::string status = Status();
    // The refusals are indented lines at the end of the status. The 3 steps over the newline and
    // the two spaces that rfind found.
    const std::string last = status.substr(status.rfind("\n  ") + 3);
    EXPECT_NE(last.find(c.name + " from "), std::string::npos) << last;
    EXPECT_NE(last.find(c.reason), std::string::npos) << last;
    std::string kept;
    for (const std::string& n : bad) {
      // Found by contents, because several cases arrive under the same name and net/bad keeps the
      // earlier ones too.
      if (Slurp("net/bad/" + n) == c.bytes) kept = n;
    }
    ASSERT_FALSE(kept.empty()) << "the packet's bytes are kept";
    EXPECT_NE(Slurp("net/bad/" + kept + ".why").find(c.reason), std::string::npos);
  }
  EXPECT_NE(Status().find("newest packet: sequence 10,"), std::string::npos);
  // Nine cases, of which eight name A as the sender. The refusal of 21:1/666 has no board to be
  // counted for.
  EXPECT_NE(Status().find("packets refused: 8"), std::string::npos)
      << "the stranger is not a board";
}

TEST_F(ImportTest, AnOversizedPacketIsRefusedUnread) {
  const std::string name = PacketFileNameOf(PacketFrom(kBoardA, 1, {}));
  Arrive(name, "");
  // truncate stretches the empty file to one byte over the limit without writing the 48 MiB.
  ASSERT_EQ(::truncate((board_.Inbound() + "/" + name).c_str(), kPacketSizeLimit + 1), 0);
  FaultyFileSystem faulty;  // a read of it would fail the test
  // The size must be judged before the file is opened for its contents. Reading first would end in
  // this error and not in the reason expected below.
  faulty.FailCall(FileCall::kRead, 0, EIO, board_.Inbound() + "/" + name);
  EXPECT_EQ(Import(), 1);
  EXPECT_NE(err_.str().find("oversized: 50331649 bytes, the limit is 50331648"), std::string::npos)
      << err_.str();
  EXPECT_FALSE(board_.folder.Exists("league.dat"));
  EXPECT_TRUE(board_.folder.Exists("net/bad/" + name));
}

TEST_F(ImportTest, ALinkOrAFolderWithAPacketsNameIsRefusedUnread) {
  const std::string link = PacketFileNameOf(PacketFrom(kBoardA, 1, {}));
  const std::string folder = PacketFileNameOf(PacketFrom(kBoardA, 2, {}));
  // The link's target is a good packet, so following the link would file it and create league.dat.
  board_.folder.Write("secret", WritePacket(PacketFrom(kBoardA, 1, {SnapshotEntry(1, "X", 'F')})));
  std::filesystem::create_symlink(board_.folder.Path() + "/secret", board_.Inbound() + "/" + link);
  std::filesystem::create_directory(board_.Inbound() + "/" + folder);
  EXPECT_EQ(Import(), 1);
  // Sequence 1 sorts before 2, so the link comes first, and each refused entry is followed by its
  // .why file.
  EXPECT_EQ(board_.Names("net/bad"),
            (std::vector<std::string>{link, link + ".why", folder, folder + ".why"}));
  EXPECT_EQ(Slurp("net/bad/" + link + ".why"), "not a plain file (a link, a folder or a device)\n");
  EXPECT_FALSE(board_.folder.Exists("league.dat"));
  // Moving the link aside must leave what it points to in place.
  EXPECT_TRUE(board_.folder.Exists("secret"));
}

// Once a board has its own inbound folder (the mailer's inbound box for
// that node), its packets count only from there, and nothing else does.
TEST_F(ImportTest, ABoardWithAnInboundFolderOfItsOwnIsTakenFromThereOnly) {
  // The folder is named by zone, net and node with dots between them. That it exists is what turns
  // the rule on, with no setting changed.
  std::filesystem::create_directory(board_.Inbound() + "/21.1.100");
  const Packet outside = PacketFrom(kBoardA, 1, {SnapshotEntry(1, "Forged", 'F')});
  const Packet other = PacketFrom(kBoardC, 1, {SnapshotEntry(1, "Also Forged", 'F')});
  const Packet own = PacketFrom(kBoardA, 2, {SnapshotEntry(1, "Jane Roe", 'F')});
  // Three good packets, of which only the place decides: A's in the common inbound, C's in A's
  // folder, and A's in A's folder.
  Arrive(PacketFileNameOf(outside), WritePacket(outside));
  Arrive("21.1.100/" + PacketFileNameOf(other), WritePacket(other));
  Arrive("21.1.100/" + PacketFileNameOf(own), WritePacket(own));
  // The status is 1 for the two refused, though the third packet is filed in the same run.
  EXPECT_EQ(Import(), 1);
  EXPECT_NE(err_.str().find("from 21:1/100, whose packets come to " + board_.Inbound() +
                            "/21.1.100 only"),
            std::string::npos)
      << err_.str();
  EXPECT_NE(err_.str().find("in another board's inbound folder, " + board_.Inbound() + "/21.1.100"),
            std::string::npos);
  std::vector<std::string> names;
  for (const StoredRemote& r : StoredRemotes(Slurp("league.dat")))
    names.push_back(r.Person().Name());
  EXPECT_EQ(names, std::vector<std::string>{"Jane Roe"});
  // The board's folder stays when it is empty. Were it removed, packets for A would count from the
  // common inbound again.
  EXPECT_EQ(board_.Names("in"), std::vector<std::string>{"21.1.100"});
  EXPECT_TRUE(board_.Names("in/21.1.100").empty());
  // Two refused packets, each with its .why file.
  EXPECT_EQ(board_.Names("net/bad").size(), 4u);
}

TEST_F(ImportTest, FilesThatAreNotOursStayInTheInbound) {
  Arrive("0001ffff.pkt", "a mail packet for the tosser");
  // The name of a packet with something after it is still another file. Taking it would rob the
  // mailer of a transfer it has not finished.
  Arrive(PacketFileNameOf(PacketFrom(kBoardA, 1, {})) + ".dt", "the mailer's part file");
  EXPECT_EQ(Import(), 0);
  // Neither file is moved nor counted as refused, which is why the run above returns 0.
  EXPECT_EQ(board_.Names("in").size(), 2u);
  EXPECT_TRUE(board_.Names("net/bad").empty());
}

// Each fault stops the run with the file named; the files stay whole and
// the packet stays in the inbound; the next run files it, and every
// message arrives exactly once.
TEST_F(ImportTest, AStoppedRunLeavesWholeFilesAndTheNextOneCompletesIt) {
  // The rows follow the work of a run: league.dat, the state, the mailboxes and last the packet's
  // removal. A row sets either path, for a call that fails, or full, for a write cut short. The
  // removal row leaves all three names empty, since its path depends on the test's folder.
  const struct {
    const char* what;
    FileCall call;
    const char* path;  // "" for a full disk on the file named in `full`
    const char* full;
    const char* named;
  } cases[] = {
      {"disk full writing league.dat", FileCall::kWrite, "", "league.dat.new", "league.dat.new"},
      {"league.dat not renamed", FileCall::kRename, "league.dat.new", "", "league.dat"},
      {"state not renamed", FileCall::kRename, "net/state.new", "", "net/state"},
      {"mailbox full", FileCall::kWrite, "", "dlog3.dat", "dlog3.dat"},
      {"packet not removed", FileCall::kUnlink, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LeagueFolder board;
    WriteMemberFile(board.folder, {MakeMember("Lara Young", 'F'), MakeMember("Bo Lind", 'M'),
                                   MakeMember("Ann Ek", 'F')});
    // Mail already there shows whether a delivery that breaks off harms what the mailbox held.
    board.folder.Write("dlog3.dat", "old mail\r\n");
    const Packet packet =
        PacketFrom(kBoardA, 4, {SnapshotEntry(1, "Jane Roe", 'F')},
                   {{1, "Lara Young", "Finn", {"one"}}, {3, "Ann Ek", "Finn", {"two"}}});
    const std::string name = PacketFileNameOf(packet);
    board.folder.Write("in/" + name, WritePacket(packet));
    std::ostringstream out, err;
    {
      // Ends with the inner block, so the checks and the second run below meet no faults.
      FaultyFileSystem faulty;
      if (std::string(c.full).empty()) {
        const std::string path =
            c.call == FileCall::kUnlink ? board.Inbound() + "/" + name : c.path;
        faulty.FailCall(c.call, 1, c.call == FileCall::kUnlink ? EACCES : EIO, path);
      } else {
        faulty.ShortWrites(c.full, 5);
      }
      try {
        RunImport(out, err);
        // Reached only if nothing was thrown. A run that carried on past the fault would otherwise
        // pass unnoticed.
        ADD_FAILURE() << "the run went on";
      } catch (const NetFileError& e) {
        const std::string named = *c.named ? c.named : board.Inbound() + "/" + name;
        EXPECT_TRUE(std::string(e.what()).starts_with(named)) << e.what();
      }
    }
    EXPECT_FALSE(board.folder.Exists("league.dat.new"));
    EXPECT_FALSE(board.folder.Exists("net/state.new"));
    // The packet is removed last. Were it gone sooner, the next run would have nothing from which
    // to complete the work.
    EXPECT_TRUE(board.folder.Exists("in/" + name));
    const std::string league = board.folder.Slurp("league.dat");
    // One record is 350 bytes and the packet has one member, so any other size would be a file
    // written in part.
    EXPECT_TRUE(league.empty() || league.size() == 350u) << "whole or absent";
    EXPECT_EQ(board.folder.Slurp("dlog3.dat").substr(0, 10), "old mail\r\n");

    // The failed run may already have recorded sequence 4. The packet must still be completed and
    // not refused as repeated, so 0 is expected here and net/bad must be empty.
    ASSERT_EQ(RunImport(out, err), 0) << err.str();
    EXPECT_EQ(StoredRemotes(board.folder.Slurp("league.dat")).size(), 1u);
    EXPECT_EQ(board.folder.Slurp("dlog1.dat"), Block("Finn@Dragon's Lair", {"one"}));
    // An exact match: what the broken delivery left after the old mail is gone, and the message
    // stands there once.
    EXPECT_EQ(board.folder.Slurp("dlog3.dat"),
              "old mail\r\n" + Block("Finn@Dragon's Lair", {"two"}));
    EXPECT_TRUE(board.Names("in").empty());
    EXPECT_TRUE(board.Names("net/bad").empty());
  }
}

}  // namespace
