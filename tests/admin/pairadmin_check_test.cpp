// pairadmin check on small member files with each fault it knows, and on
// a clean one; check --repair's result byte for byte, and its backup.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/admin/admin_tool.h"
#include "tests/support/transcript.h"
#include "tests/support/member_files.h"

namespace {

// Anna (F), Bo (M), and a retired member and one who never answered the
// gender question, both with a blank gender: a clean board.
std::vector<PersonRecord> CleanMembers() {
  // Record n of people.dat is element n-1 here, since record 0 is the header; the tests address
  // members both ways, so keep this order. Four members give 5 records of 321 bytes, 1605 in all.
  PersonRecord anna = MakeMember("Anna Berg", 'F');
  SetAllAnswers(anna, 4);
  PersonRecord bo = MakeMember("Bo Lind", 'M');
  // Value 1 for questions 1 to 20 only; the rest stay 0, which the check accepts as unanswered.
  SetAllAnswers(bo, 1, 1, 20);
  PersonRecord retired = MakeMember("", ' ');
  // The 16 characters of text and 24 spaces fill the 40-character name field exactly.
  retired.Name.Assign("(retired member)" + std::string(24, ' '));
  PersonRecord unasked = MakeMember("Cy Dahl", ' ');
  return {anna, bo, retired, unasked};
}

// Member 1 gets a mailbox, so a run over this board also has to accept a mailbox that does belong
// to someone. Tests that add one fault rely on there being no other.
void WriteCleanBoard(const WorkFolder& folder) {
  WriteMemberFile(folder, CleanMembers());
  folder.Write("dlog1.dat", transcript::MailBlock("Bo Lind", {"Hi Anna"}));
}

TEST(PairadminCheckTest, ACleanBoardHasNoFaults) {
  WorkFolder folder;
  WriteCleanBoard(folder);
  // Neither name has the form dlog, number, .dat, so the check must pass over both files without a
  // word.
  folder.Write("notes.dat", "not a mailbox");
  folder.Write("dlog.dat", "");
  const ProgramResult run = RunAdmin({"check"});
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "No faults found.\n");
}

// Each case damages a fresh copy of the faultless board in one way. The expected text is the whole
// output, so a second report caused by the same damage fails the case too.
TEST(PairadminCheckTest, ReportsEachFaultOnALineWithItsRecordNumber) {
  const struct {
    const char* what;
    std::function<void(const WorkFolder&)> damage;
    std::string line;
  } cases[] = {
      {"partial last record",
       [](const WorkFolder& f) {
         // The four members and the header take 5 * 321 = 1605 bytes; 100 more make 1705, and the
         // cut record is number 5.
         f.Write("people.dat", MemberFileBytes(CleanMembers()) + std::string(100, 'x'));
       },
       "people.dat: length 1705 is no multiple of 321: record 5 is cut short (100 of 321 bytes)"},
      {"header",
       [](const WorkFolder& f) {
         std::string bytes = MemberFileBytes(CleanMembers());
         // Offset 320 is the last byte of record 0, the only one in the header that is not 0.
         bytes[320] = 0;
         f.Write("people.dat", bytes);
       },
       "record 0: the header is not the initializer's (321 bytes, all 0 but the last, 1)"},
      {"length byte",
       [](const WorkFolder& f) {
         std::vector<PersonRecord> m = CleanMembers();
         // Setting Length directly leaves the text bytes alone, which Assign would not do.
         m[1].Phone.Length = 57;
         f.Write("people.dat", MemberFileBytes(m));
       },
       "record 2: phone: length byte 57 is above the field's size 40"},
      {"answers",
       [](const WorkFolder& f) {
         std::vector<PersonRecord> m = CleanMembers();
         // Two bad answers in one record share one line and count as one fault. 255 has to be
         // printed as a number, not as a negative value.
         m[0].Answer(12) = 7;
         m[0].Answer(50) = 255;
         f.Write("people.dat", MemberFileBytes(m));
       },
       "record 1: answers outside 0..4: 12 is 7, 50 is 255"},
      {"gender",
       [](const WorkFolder& f) {
         std::vector<PersonRecord> m = CleanMembers();
         // A blank gender passes, as two members of the starting board show, so the damage needs
         // some other letter.
         m[1].Gender = 'x';
         f.Write("people.dat", MemberFileBytes(m));
       },
       "record 2: gender \"x\" (byte 120) is neither F nor M"},
      {"same name",
       [](const WorkFolder& f) {
         std::vector<PersonRecord> m = CleanMembers();
         // The fault is charged to the later record, because a lookup by name ends at the first
         // match.
         m[3].Name.Assign("Anna Berg");
         f.Write("people.dat", MemberFileBytes(m));
       },
       "record 4: name \"Anna Berg\" is also record 1's: record 4 can never log in (the lookup "
       "stops at record 1)"},
      {"mailbox of no member",
       [](const WorkFolder& f) { f.Write("dlog5.dat", transcript::MailBlock("Bo Lind", {"?"})); },
       "dlog5.dat: a mailbox of no member (the members are 1 to 4)"},
      {"mailbox with a leading zero", [](const WorkFolder& f) { f.Write("dlog01.dat", ""); },
       "dlog01.dat: a mailbox of no member (the members are 1 to 4)"},
      {"Ctrl-Z",
       [](const WorkFolder& f) {
         // A one-line block from Anna Berg is 81 + 24 + 15 + 81 = 201 bytes: rule, sender, text
         // and rule, each with CR LF. The Ctrl-Z therefore sits at offset 201, counted from 0, and
         // the second block after it is another 201 bytes.
         f.Write("dlog2.dat", transcript::MailBlock("Anna Berg", {"one"}) + "\x1a" +
                                  transcript::MailBlock("Anna Berg", {"two"}));
       },
       "dlog2.dat (record 2): a Ctrl-Z at byte 201 cuts the mailbox early: the 201 bytes after it "
       "are never shown"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps the damage of one from reaching the next.
    WorkFolder folder;
    WriteCleanBoard(folder);
    c.damage(folder);
    const ProgramResult run = RunAdmin({"check"});
    EXPECT_EQ(run.Status, 1) << c.what;
    EXPECT_EQ(run.Output, c.line + "\n1 fault found.\n") << c.what;
  }
}

TEST(PairadminCheckTest, AFileShorterThanItsHeaderIsAFault) {
  WorkFolder folder;
  // No mailbox is written here: without members it would be reported as a second fault.
  folder.Write("people.dat", "");
  const ProgramResult run = RunAdmin({"check"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output,
            "people.dat: no header record (0 bytes): the door stores nothing of its callers; run "
            "pairinit\n1 fault found.\n");
}

// The names come in directory order, which is unspecified. That is enough for callers that expect
// one backup or none; sort them before comparing several.
std::vector<std::string> Backups(const WorkFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    if (name.rfind("people.dat.bak-", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(PairadminRepairTest, FixesWhatIsSafeAfterABackupAndRenumbersNobody) {
  WorkFolder folder;
  std::vector<PersonRecord> members = CleanMembers();
  members[0].Phone.Assign("555-0101");
  members[0].Phone.Length = 57;  // the text and the slack after it stay as they are
  members[1].Answer(12) = 7;
  members[1].Answer(50) = 9;
  // The partial record has to be added to the raw bytes, as a list of members can only give whole
  // records.
  const std::string damaged = MemberFileBytes(members) + std::string(100, 'x');
  WriteMemberFile(folder, CleanMembers());
  folder.Write("people.dat", damaged);

  const ProgramResult run = RunAdmin({"check", "--repair"});
  // The status tells what is left after the repair, so a board whose faults were all repaired
  // gives 0.
  EXPECT_EQ(run.Status, 0) << run.Output << run.Errors;

  // Start from the damaged bytes, without the 100-byte tail, and change only the three bytes the
  // repair may touch. Comparing the whole file then shows that no record moved and the phone text
  // survived.
  std::string expected = damaged.substr(0, 5 * kRecordBytes);
  // The name field before it takes 41 bytes, a length byte and 40 characters, so this is offset
  // 321 + 41 = 362.
  expected[kRecordBytes + 41] = 40;           // record 1's phone length byte
  // Answer q lies at offset 259 + q of its record: for record 2 and question 12 that is 642 + 271
  // = 913.
  expected[2 * kRecordBytes + 259 + 12] = 0;  // record 2's answer 12
  expected[2 * kRecordBytes + 259 + 50] = 0;  // and answer 50
  EXPECT_EQ(folder.Slurp("people.dat"), expected);

  const std::vector<std::string> backups = Backups(folder);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].size(), std::string("people.dat.bak-YYYYMMDD-HHMMSS").size());
  // The prefix "people.dat.bak-" is 15 characters long; from there on only digits and hyphens may
  // follow.
  EXPECT_EQ(backups[0].find_first_not_of("0123456789-", 15), std::string::npos) << backups[0];
  // The backup still has the bad bytes and the partial record, so it was taken before the first
  // change.
  EXPECT_EQ(folder.Slurp(backups[0]), damaged);
  // The order is part of the contract: the backup, the records by number, the cut at the end, then
  // the result of checking again.
  EXPECT_EQ(run.Output, "Backup: " + backups[0] +
                         "\n"
                         "Repaired record 1: phone: length byte 57 set to 40\n"
                         "Repaired record 2: answers 12, 50 cleared\n"
                         "Repaired people.dat: cut the partial record 5 (100 bytes)\n"
                         "No faults found.\n");
  EXPECT_EQ(RunAdmin({"check"}).Status, 0);
}

TEST(PairadminRepairTest, SaysWhatItLeavesAndWritesNoBackupWithNothingToDo) {
  WorkFolder folder;
  std::vector<PersonRecord> members = CleanMembers();
  // Choosing which of two members keeps a name is left to the sysop, so the repair reports this
  // fault and changes nothing.
  members[3].Name.Assign("Bo Lind");
  const std::string board = MemberFileBytes(members);
  WriteMemberFile(folder, members);
  const ProgramResult run = RunAdmin({"check", "--repair"});
  // A fault that remains gives status 1 even though the repair itself ran without trouble.
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output,
            "Nothing to repair.\n"
            "Not repaired: record 4: name \"Bo Lind\" is also record 2's: record 4 can never log "
            "in (the lookup stops at record 2)\n"
            "1 fault found.\n");
  EXPECT_EQ(folder.Slurp("people.dat"), board);
  EXPECT_TRUE(Backups(folder).empty());
}

std::vector<std::string> MailboxBackups(const WorkFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    // Both conditions are needed: the first leaves out the backup of people.dat, the second the
    // mailboxes themselves.
    if (name.rfind("dlog", 0) == 0 && name.find(".bak-") != std::string::npos) {
      names.push_back(name);
    }
  }
  // Sorting is by text, not by mailbox number: "dlog07.dat..." comes before "dlog5.dat..." because
  // '0' is less than '5'.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PairadminRepairTest, RemovesMailboxesOfNoMemberAfterTheBackupsSoTheCheckComesClean) {
  WorkFolder folder;
  WriteCleanBoard(folder);
  const std::string board = folder.Slurp("people.dat");
  const std::string mail = transcript::MailBlock("Bo Lind", {"Anyone there?"});
  // Three ways to belong to no member: 5 is past the last member, 0 is the header's number, and 07
  // is not how a member's number is written.
  folder.Write("dlog5.dat", mail);
  folder.Write("dlog0.dat", "");
  folder.Write("dlog07.dat", "x");
  ASSERT_EQ(RunAdmin({"check"}).Status, 1);

  const ProgramResult run = RunAdmin({"check", "--repair"});
  EXPECT_EQ(run.Status, 0) << run.Output << run.Errors;
  const std::vector<std::string> backups = Backups(folder);
  ASSERT_EQ(backups.size(), 1u);
  // people.dat is backed up although this repair changes only mailboxes.
  EXPECT_EQ(folder.Slurp(backups[0]), board);
  const std::vector<std::string> kept = MailboxBackups(folder);
  ASSERT_EQ(kept.size(), 2u);  // the empty one needs no copy
  EXPECT_EQ(kept[0].rfind("dlog07.dat.bak-", 0), 0u);
  EXPECT_EQ(kept[1].rfind("dlog5.dat.bak-", 0), 0u);
  EXPECT_EQ(folder.Slurp(kept[0]), "x");
  EXPECT_EQ(folder.Slurp(kept[1]), mail);
  const std::string no_member = "removed a mailbox of no member (the members are 1 to 4); ";
  // The report goes by number, 0, 5 and 07, while `kept` is in text order. That is why mailbox 5
  // is matched with kept[1] and mailbox 07 with kept[0].
  EXPECT_EQ(run.Output, "Backup: " + backups[0] + "\nRepaired dlog0.dat: " + no_member +
                         "it was empty\nRepaired dlog5.dat: " + no_member + "its " +
                         std::to_string(mail.size()) + " bytes are kept in " + kept[1] +
                         "\nRepaired dlog07.dat: " + no_member + "its 1 bytes are kept in " +
                         kept[0] + "\nNo faults found.\n");
  for (const char* gone : {"dlog5.dat", "dlog0.dat", "dlog07.dat"}) {
    EXPECT_FALSE(folder.Exists(gone)) << gone;
  }
  EXPECT_EQ(folder.Slurp("people.dat"), board);
  EXPECT_EQ(folder.Slurp("dlog1.dat"), transcript::MailBlock("Bo Lind", {"Hi Anna"}));
  // The backups are still in the folder now, so this also shows that their names are not taken for
  // mailboxes.
  const ProgramResult again = RunAdmin({"check"});
  EXPECT_EQ(again.Status, 0) << again.Output;
}

TEST(PairadminRepairTest, AMemberFileWithoutItsHeaderTellsNoMailboxToGo) {
  // An emptied people.dat says nothing of who the members were.
  WorkFolder folder;
  WriteCleanBoard(folder);
  folder.Write("people.dat", "");
  const ProgramResult run = RunAdmin({"check", "--repair"});
  EXPECT_EQ(run.Status, 1);
  // Only this line is searched for, as the missing header is a fault of its own and adds other
  // text to the output.
  EXPECT_NE(run.Output.find("Not repaired: dlog1.dat: a mailbox of no member (there are no "
                         "members)\n"),
            std::string::npos)
      << run.Output;
  // With no member count every mailbox looks ownerless, and deleting on that evidence would lose
  // real mail.
  EXPECT_EQ(folder.Slurp("dlog1.dat"), transcript::MailBlock("Bo Lind", {"Hi Anna"}));
  EXPECT_TRUE(MailboxBackups(folder).empty());
}

}  // namespace
