// pairnet export, in process: what leaves the board and what never does,
// the packets listed in the mailer's flow files under its .bsy rule, the
// outgoing queue taken exactly once, and a full disk that leaves the
// queue and the outbound as they were.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "members/retired_member.h"
#include "net/league_export.h"
#include "net/league_status.h"
#include "net/net_files.h"
#include "net/outgoing_queue.h"
#include "tests/net/league_folder.h"
#include "tests/support/faulty_file_system.h"

namespace {

// Fixture for one board, 21:1/101, with its member file written before each test. A test puts
// queue records, flow files or .bsy files in the folder, calls Export, and reads the result back
// through PacketsFor and Flow. RunExport is given no folder and works in the one LeagueFolder has
// set up.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PersonRecord lara = MakeMember("Lara Young", 'F');
    lara.Phone.Assign("555-0101");
    lara.HairColor.Assign("Red");
    lara.Age.Assign("33");
    lara.Description.Assign("Caf\x82 owner");  // code page 437
    SetAllAnswers(lara, 3);
    // Answer counts questions from 1 while a packet's Answers counts from 0, so question 47, the
    // last one sent, is Answers[46].
    lara.Answer(48) = 4;  // never asked, never sent
    PersonRecord retired = MakeMember("Gone Away", 'M');
    RetireRecord(retired);
    PersonRecord lower = MakeMember("Bo Lind", 'm');
    PersonRecord blank = MakeMember("No Gender", ' ');
    PersonRecord control = MakeMember("Evil\x1b[2J", 'F');
    // The place in this list is the member's number: Lara is 1 and Bo Lind is 3. Bo keeps his 3
    // although record 2 is retired and not sent, so a changed order breaks the numbers expected
    // below.
    WriteMemberFile(board_.folder, {lara, retired, lower, blank, control});
  }
  // Both streams are emptied first, so a test that exports several times sees the messages of its
  // last run only.
  int Export(double busy_wait = 0.2) {
    out_.str("");
    err_.str("");
    return RunExport(out_, err_, busy_wait);
  }
  // The packets in net/out/ for `to`, read back.
  std::vector<Packet> PacketsFor(const FtnAddress& to) {
    std::vector<Packet> packets;
    for (const std::string& file : board_.Names("net/out")) {
      const std::optional<PacketName> name = ParsePacketFileName(file);
      if (!name || !(name->To == to)) continue;
      std::string reason;
      std::optional<Packet> p = ReadPacket(board_.folder.Slurp("net/out/" + file), reason);
      EXPECT_TRUE(p) << file << ": " << reason;
      // A packet that cannot be read fails the test above and is left out here, so the optional is
      // not dereferenced empty.
      if (p) packets.push_back(*p);
    }
    return packets;
  }
  // The base is net and node in four hex digits each: 21:1/100 gives 00010064 and 21:1/102 gives
  // 00010066.
  std::string Flow(const std::string& base) { return board_.folder.Slurp("out/" + base + ".flo"); }

  LeagueFolder board_;
  std::ostringstream out_, err_;
};

TEST_F(ExportTest, TheSnapshotHoldsActiveMembersAndNeverAPhone) {
  ASSERT_EQ(Export(), 0) << err_.str();
  const std::vector<Packet> to_a = PacketsFor(kBoardA);
  ASSERT_EQ(to_a.size(), 1u);
  const Packet& p = to_a[0];
  EXPECT_TRUE(p.From == kBoardB);
  EXPECT_EQ(p.BoardName, "Lonely Hearts");
  ASSERT_EQ(p.Members.size(), 2u) << "not the retired one, the blank gender or the control bytes";
  EXPECT_EQ(p.Members[0].No, 1);
  EXPECT_EQ(p.Members[0].Name, "Lara Young");
  EXPECT_EQ(p.Members[0].Hair, "Red");
  EXPECT_EQ(p.Members[0].Age, "33");
  EXPECT_EQ(p.Members[0].Description, "Caf\x82 owner");
  EXPECT_EQ(p.Members[0].Answers[46], 3);
  EXPECT_EQ(p.Members[1].No, 3);
  EXPECT_EQ(p.Members[1].Gender, 'M') << "upper-cased as the match list reads it";
  // The raw bytes are searched, so the phone would be found under whatever field it slipped into.
  for (const std::string& file : board_.Names("net/out")) {
    EXPECT_EQ(board_.folder.Slurp("net/out/" + file).find("555-0101"), std::string::npos);
  }
  EXPECT_EQ(PacketsFor(kBoardC).size(), 1u);
  EXPECT_NE(PacketsFor(kBoardA)[0].Sequence, PacketsFor(kBoardC)[0].Sequence);
}

TEST_F(ExportTest, PacketsAreListedInTheFlowFilesOnceAndTheBusyNodeWaits) {
  // Export must end this line before adding its own, or the two paths would run together and the
  // mailer would find neither.
  board_.folder.Write("out/00010064.flo", "^/elsewhere/mail.pkt");  // the mailer's own line, no end
  ASSERT_EQ(Export(), 0) << err_.str();
  const std::string first_a = board_.Names("net/out")[0];
  // The caret before a path tells the mailer to delete the file once it is sent.
  EXPECT_EQ(Flow("00010064"),
            "^/elsewhere/mail.pkt\n^" + board_.folder.Path() + "/net/out/" + first_a + "\n");
  EXPECT_EQ(Flow("00010066").substr(0, 1), "^");
  EXPECT_FALSE(board_.folder.Exists("out/00010064.bsy")) << "the .bsy goes after";
  EXPECT_FALSE(board_.folder.Exists("out/00010064.flo.new"));

  // While the mailer holds A's node, A's packet (with a message) waits in
  // net/out/; C's is listed.
  board_.folder.Write("league-out.dat", QueueRecord(kBoardA, 5, "Jane Roe", "Lara", {"Hi"}));
  // The file is empty because its mere presence marks the node as busy.
  board_.folder.Write("out/00010064.bsy", "");
  EXPECT_EQ(Export(), 0) << "it waits; the import after it still runs";
  EXPECT_NE(err_.str().find("00010064.bsy: the mailer is busy with 21:1/100"), std::string::npos)
      << err_.str();
  EXPECT_EQ(Flow("00010064"),
            "^/elsewhere/mail.pkt\n^" + board_.folder.Path() + "/net/out/" + first_a + "\n");
  EXPECT_TRUE(board_.folder.Exists("out/00010064.bsy")) << "the mailer's is left alone";

  // Once it is free, the next export lists the one that waited and its own.
  board_.folder.Write("out/00010064.flo", "");  // the mailer sent what it listed
  std::filesystem::remove(board_.folder.Path() + "/net/out/" + first_a);
  std::filesystem::remove(board_.folder.Path() + "/out/00010064.bsy");
  ASSERT_EQ(Export(), 0) << err_.str();
  const std::string flow = Flow("00010064");
  EXPECT_EQ(std::count(flow.begin(), flow.end(), '^'), 2) << flow;
  const std::vector<Packet> to_a = PacketsFor(kBoardA);
  ASSERT_EQ(to_a.size(), 2u);
  // The waiting packet carries a message, so the newer snapshot stands beside it. Replacing it
  // would lose the message.
  EXPECT_EQ(to_a[0].Messages.size(), 1u) << "the one that waited";
  EXPECT_EQ(to_a[1].Messages.size(), 0u);
}

// While a board cannot be reached, a packet without messages is replaced
// by the next one, in net/out/ and in the flow file, and never piles up.
TEST_F(ExportTest, PacketsWithoutMessagesDoNotPileUp) {
  // A line ending in CR LF this time: it comes back below with a plain newline and without an
  // empty line after it.
  board_.folder.Write("out/00010066.flo", "^/elsewhere/mail.pkt\r\n");
  for (int round = 0; round < 3; ++round) ASSERT_EQ(Export(), 0) << err_.str();
  const std::vector<std::string> out = board_.Names("net/out");
  ASSERT_EQ(out.size(), 2u);
  // Each round takes two sequence numbers, one for each board: 1 and 2, 3 and 4, 5 and 6. Only the
  // last pair is left.
  EXPECT_EQ(ParsePacketFileName(out[0])->Sequence + ParsePacketFileName(out[1])->Sequence, 5u + 6u);
  EXPECT_EQ(Flow("00010064"), "^" + board_.folder.Path() + "/net/out/" + out[0] + "\n");
  EXPECT_EQ(Flow("00010066"),
            "^/elsewhere/mail.pkt\n^" + board_.folder.Path() + "/net/out/" + out[1] + "\n");
}

TEST_F(ExportTest, AnotherZoneGoesToItsOwnOutbound) {
  board_.folder.Write("pairloom.ini",
                      "[board]\nname = Lonely Hearts\naddress = 21:1/101\n[mailer]\noutbound = " +
                          board_.Outbound() + "\ninbound = " + board_.Inbound() +
                          "\n[boards]\n2:250/7 = Far Away\n");
  ASSERT_EQ(Export(), 0) << err_.str();
  // The board's own zone 21 uses the plain outbound, and zone 2 gets the same path with .002
  // added. Net 250 is 00fa in hex and node 7 is 0007.
  EXPECT_TRUE(board_.folder.Exists("out.002/00fa0007.flo"));
}

TEST_F(ExportTest, QueuedMessagesGoOnceToTheirBoardAndLaterOnesWait) {
  // Two records for A with one for C between them: the queue must be split by board and keep its
  // order within each.
  board_.folder.Write("league-out.dat",
                      QueueRecord(kBoardA, 5, "Jane Roe", "Lara Young", {"Hello Jane!"}) +
                          QueueRecord(kBoardC, 2, "Kim", "Bo Lind", {"Hi", "there"}) +
                          QueueRecord(kBoardA, 6, "Max Moe", "Bo Lind", {}));
  ASSERT_EQ(Export(), 0) << err_.str();
  const Packet to_a = PacketsFor(kBoardA)[0];
  ASSERT_EQ(to_a.Messages.size(), 2u);
  EXPECT_EQ(to_a.Messages[0], (PacketMessage{5, "Jane Roe", "Lara Young", {"Hello Jane!"}}));
  EXPECT_EQ(to_a.Messages[1].ToName, "Max Moe");
  EXPECT_EQ(PacketsFor(kBoardC)[0].Messages,
            (std::vector<PacketMessage>{{2, "Kim", "Bo Lind", {"Hi", "there"}}}));
  EXPECT_EQ(board_.folder.Slurp("league-out.dat"), "") << "all sent: emptied";

  // A record the door appends while export builds its packets stays.
  board_.folder.Write("league-out.dat", QueueRecord(kBoardA, 5, "Jane Roe", "Lara", {"first"}));
  // Export's two halves are called by hand here, so that a record can be appended between reading
  // the queue and marking it.
  const OutgoingQueue taken = ReadOutgoingQueue();
  ASSERT_EQ(taken.Waiting.size(), 1u);
  const std::string late = QueueRecord(kBoardC, 2, "Kim", "Lara", {"late"});
  board_.folder.Write("league-out.dat", board_.folder.Slurp("league-out.dat") + late);
  // Only the record named by its index is marked. Emptying the file here would lose the late one,
  // so it is emptied only when nothing waits.
  MarkSent({taken.Waiting[0].Index});
  const std::string queue = board_.folder.Slurp("league-out.dat");
  // Two records of 370 bytes. The sent one stays in place with its mark changed from PLM1 to PLM0,
  // so the later record does not move.
  ASSERT_EQ(queue.size(), 740u);
  EXPECT_EQ(queue.substr(0, 4), "PLM0");
  EXPECT_EQ(queue.substr(370), late);
  const OutgoingQueue next = ReadOutgoingQueue();
  ASSERT_EQ(next.Waiting.size(), 1u);
  EXPECT_EQ(next.Waiting[0].Message.Lines, std::vector<std::string>{"late"});

  // status counts what went to each board and what waits for it.
  std::ostringstream status;
  ShowStatus(status);
  // A's count of 2 comes from the export above. The record marked by hand is not in it, so the
  // count is not read from the queue.
  EXPECT_NE(status.str().find("Dragon's Lair (21:1/100)\n  members held: 0\n  newest packet: none "
                              "taken yet\n  messages: 0 received, 0 dropped (addressee gone), 2 "
                              "sent, 0 waiting to go out\n"),
            std::string::npos)
      << status.str();
  EXPECT_NE(status.str().find("Night Owl (21:1/102)\n  members held: 0\n  newest packet: none "
                              "taken yet\n  messages: 0 received, 0 dropped (addressee gone), 1 "
                              "sent, 1 waiting to go out\n"),
            std::string::npos);
  EXPECT_NE(status.str().find("\nMessages waiting to go out: 1\n"), std::string::npos);
}

TEST_F(ExportTest, DamagedQueueRecordsAreDroppedAndSaidSo) {
  std::string damaged = QueueRecord(kBoardA, 5, "Jane", "Lara", {"x"});
  damaged[64] = 9;  // nine lines
  board_.folder.Write("league-out.dat",
                      damaged + QueueRecord(kBoardA, 5, "Jane", "Lara", {"fine"}) +
                          QueueRecord({21, 1, 999}, 1, "Who", "Lara", {"no such board"}));
  // The status is 1 because something was dropped, yet the sound record after the damaged one is
  // still sent.
  EXPECT_EQ(Export(), 1);
  EXPECT_NE(err_.str().find("league-out.dat: 1 damaged record(s) dropped"), std::string::npos);
  EXPECT_NE(err_.str().find("1 message(s) in league-out.dat for 21:1/999, which is not in "
                            "[boards], wait"),
            std::string::npos)
      << err_.str();
  ASSERT_EQ(PacketsFor(kBoardA)[0].Messages.size(), 1u);
  EXPECT_EQ(ReadOutgoingQueue().Waiting.size(), 1u) << "the one for 21:1/999 still waits";
}

// A full disk while a packet is written: the queue keeps the messages of
// that packet and of those after it, the outbound lists nothing, and the
// next export sends each message once.
TEST_F(ExportTest, AFullDiskLeavesTheQueueAndTheOutboundAsTheyWere) {
  const std::string to_a = QueueRecord(kBoardA, 5, "Jane Roe", "Lara Young", {"Hello!"});
  const std::string to_c = QueueRecord(kBoardC, 2, "Kim", "Bo Lind", {"Hi"});
  for (const std::uint32_t failing : {1u, 2u}) {  // the packet to A, then the one to C
    SCOPED_TRACE(failing);
    // A board of its own for each round, so sequences start at 1 again and the name of the failing
    // packet can be foretold.
    LeagueFolder board;
    WriteMemberFile(board.folder, {MakeMember("Lara Young", 'F')});
    board.folder.Write("league-out.dat", to_a + to_c);
    {
      // The faults last as long as this object. The inner block ends them before the checks and
      // the second export.
      FaultyFileSystem faulty;
      // The state takes sequences 1 and 2: 1 to A, 2 to C.
      const FtnAddress to = failing == 1 ? kBoardA : kBoardC;
      // A packet is first written under its name with .new added, so the fault is set on that
      // name. The 100 bytes let the write begin but not finish.
      faulty.ShortWrites("net/out/" + PacketFileName({kBoardB, to, failing}) + ".new", 100);
      std::ostringstream out, err;
      EXPECT_THROW(RunExport(out, err, 0.2), NetFileError);
    }
    const std::string queue = board.folder.Slurp("league-out.dat");
    EXPECT_EQ(queue.substr(370), to_c) << "C's message still waits";
    // Records are marked packet by packet, after each is stored. If the first write fails, A's
    // record still reads PLM1; if the second fails, A's packet is already in net/out/ and its
    // record reads PLM0.
    EXPECT_EQ(queue.substr(0, 4), failing == 1 ? "PLM1" : "PLM0") << "A's is sent once stored";
    EXPECT_EQ(board.Names("net/out").size(), failing - 1);
    // Flow files are written after all packets are stored, so a failure at either packet leaves
    // the mailer nothing to send.
    EXPECT_TRUE(board.Names("out").empty()) << "nothing listed yet";

    std::ostringstream out, err;
    ASSERT_EQ(RunExport(out, err, 0.2), 0) << err.str();
    EXPECT_EQ(board.folder.Slurp("league-out.dat"), "");
    int to_a_count = 0, to_c_count = 0;
    std::set<std::uint32_t> sequences;
    for (const std::string& file : board.Names("net/out")) {
      std::string reason;
      const std::optional<Packet> p = ReadPacket(board.folder.Slurp("net/out/" + file), reason);
      ASSERT_TRUE(p) << reason;
      // insert gives false for a number already in the set. A failed run must not hand its numbers
      // out again.
      EXPECT_TRUE(sequences.insert(p->Sequence).second) << "no sequence number given twice";
      for (const PacketMessage& m : p->Messages) (m.ToName == "Kim" ? to_c_count : to_a_count)++;
    }
    EXPECT_EQ(to_a_count, 1);
    EXPECT_EQ(to_c_count, 1);
    const std::string flow = board.folder.Slurp("out/00010064.flo");
    // After a failure at C, A's stored packet still holds its message, so the second run lists it
    // along with a new snapshot. After a failure at A there is only the new one.
    EXPECT_EQ(std::count(flow.begin(), flow.end(), '^'), failing == 1 ? 1 : 2);
  }
}

}  // namespace
