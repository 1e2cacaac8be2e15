// pairadmin retire, then door sessions: the retired member is in no match
// list and no name search, and a caller with the old name registers anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "members/retired_member.h"
#include "tests/admin/admin_tool.h"
#include "tests/support/transcript.h"
#include "tests/support/child_process.h"
#include "tests/support/member_files.h"

using namespace transcript;

namespace {

// The backup copies in the folder, sorted by name.
std::vector<std::string> BackupsIn(const WorkFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".bak-") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBoard(const WorkFolder& folder) {
  PersonRecord bo = MakeMember("Bo Lind", 'M');
  SetAllAnswers(bo, 3);
  PersonRecord jane = MakeMember("Jane Doe", 'F');
  jane.Phone.Assign("555-0101");
  jane.Description.Assign("Not nice at all.");
  SetAllAnswers(jane, 3);
  WriteMemberFile(folder, {bo, jane});
  folder.Write("dlog2.dat", MailBlock("Bo Lind", {"Hi Jane"}));
}

TEST(PairadminRetireTest, KeepsTheNumberAndEmptiesTheRecordAndTheMailbox) {
  WorkFolder folder;
  WriteBoard(folder);
  const std::string before = folder.Slurp("people.dat");
  const std::string mail = folder.Slurp("dlog2.dat");
  const ProgramResult run = RunAdmin({"retire", "2"});
  ASSERT_EQ(run.Status, 0) << run.Errors;
  // What the retire changes is kept first: the member file and the mail.
  const std::vector<std::string> backups = BackupsIn(folder);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].rfind("dlog2.dat.bak-", 0), 0u);
  EXPECT_EQ(backups[1].rfind("people.dat.bak-", 0), 0u);
  EXPECT_EQ(folder.Slurp(backups[0]), mail);
  EXPECT_EQ(folder.Slurp(backups[1]), before);
  EXPECT_EQ(run.Output,
            "Backup: " + backups[1] + "\nBackup: " + backups[0] +
                "\n"
                "Retired member 2, \"Jane Doe\": the name is now \"(retired member)\", the gender "
                "blank, the personal info and answers cleared, and the mailbox dlog2.dat emptied.\n");

  const std::string after = folder.Slurp("people.dat");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 2 * kRecordBytes), before.substr(0, 2 * kRecordBytes));
  std::string retired(kRecordBytes, '\0');
  retired[0] = 40;
  retired.replace(1, 40, "(retired member)" + std::string(24, ' '));
  retired[178] = ' ';
  EXPECT_EQ(RecordAt(after, 2).bytes, retired);
  EXPECT_EQ(folder.Slurp("dlog2.dat"), "");

  const ProgramResult again = RunAdmin({"retire", "2"});
  EXPECT_EQ(again.Status, 0);
  EXPECT_EQ(again.Output, "Member 2 was retired already; its mailbox dlog2.dat is empty.\n");
  EXPECT_EQ(folder.Slurp("people.dat"), after);
  EXPECT_EQ(BackupsIn(folder), backups);  // nothing changed, nothing kept
  EXPECT_EQ(RunAdmin({"check"}).Status, 0);

  const ProgramResult missing = RunAdmin({"retire", "3"});
  EXPECT_EQ(missing.Status, 4);
  EXPECT_EQ(missing.Errors, "pairadmin: people.dat: no member number 3 (the members are 1 to 2)\n");
}

TEST(PairadminRetireTest, TakesANameAsShowDoes) {
  WorkFolder folder;
  PersonRecord jane = MakeMember("Jane Doe", 'F');
  PersonRecord juergen = MakeMember("J\x81rgen", 'M');
  WriteMemberFile(folder, {MakeMember("Bo Lind", 'M'), jane, MakeMember("Al", 'M'),
                           MakeMember("Cy Ek", 'M'), MakeMember("cy ek", 'M'), juergen});
  const struct {
    std::string which;
    long retired;  // 0: none
    int status;
    std::string error;
  } cases[] = {
      {"jane doe", 2, 0, ""},                 // the one name but for case
      {"J\u00FCrgen", 6, 0, ""},               // typed in UTF-8
      {"3", 3, 0, ""},                        // a number is a number
      {"Nobody", 0, 4, "pairadmin: people.dat: no member named \"Nobody\"\n"},
      {"CY EK", 0, 4,
       "pairadmin: people.dat: several members are named \"CY EK\" but for case: 4 5; give the "
       "number\n"},
      {"Cy Ek", 4, 0, ""},  // exactly as stored: the door's lookup finds 4
      {"0", 0, 4, "pairadmin: people.dat: no member number 0 (the members are 1 to 6)\n"},
  };
  for (const auto& c : cases) {
    const std::string before = folder.Slurp("people.dat");
    const ProgramResult run = RunAdmin({"retire", c.which});
    EXPECT_EQ(run.Status, c.status) << c.which << run.Errors;
    EXPECT_EQ(run.Errors, c.error);
    const std::string after = folder.Slurp("people.dat");
    if (c.retired == 0) {
      EXPECT_EQ(after, before) << c.which;
      continue;
    }
    EXPECT_NE(run.Output.find("Retired member " + std::to_string(c.retired) + ", "),
              std::string::npos)
        << run.Output;
    for (long n = 1; n <= 6; ++n) {
      const bool retired_now = RecordAt(after, n).Name() == std::string(kRetiredName);
      const bool retired_before = RecordAt(before, n).Name() == std::string(kRetiredName);
      EXPECT_EQ(retired_now, retired_before || n == c.retired) << c.which << " " << n;
    }
  }
}

TEST(PairadminRetireTest, NoListOrSearchOffersTheMemberAndTheOldNameRegistersAnew) {
  WorkFolder folder;
  WriteBoard(folder);
  ASSERT_EQ(RunAdmin({"retire", "2"}).Status, 0);

  // Bo: mail pause, the list of women, the Client-Viewer on to record 2,
  // its search for any name (Enter alone matches everybody), "no" to every
  // member offered, quit the viewer and the door.
  ScriptedPlatform bo;
  Type(bo, " 20\r6.G\rnqq");
  ParameterFields bo_fields;
  bo_fields.UserName = "Bo Lind";
  bo_fields.Gender = "M";
  const std::string out = RunSession(bo, bo_fields);
  EXPECT_NE(out.find(Line("Here is the list of compatable people found:") + Line("0- None") +
                     kCrLf + Line("Enter the number of the person to view, or \"0\" to exit.")),
            std::string::npos)
      << out;
  // The viewer shows the record as retired, with nothing else in it.
  EXPECT_NE(out.find(Line("Selection 2:") + Line("  Name:         " + std::string(kRetiredName)) +
                     Line("  Phone number: ")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(Line("  Gender:        ")), std::string::npos);
  // The search offers Bo alone.
  EXPECT_NE(out.find("Do you mean \"Bo Lind\"? (y/n/q):No"), std::string::npos) << out;
  EXPECT_EQ(out.find("Do you mean \"(retired"), std::string::npos);

  // Jane comes back: a new member, number 3; the retired record stays.
  const std::string retired = RecordAt(folder.Slurp("people.dat"), 2).bytes;
  ScriptedPlatform jane;
  Type(jane, std::string(8, '\r') + "\r q");
  const std::string jane_out = RunSession(jane);
  EXPECT_NE(jane_out.find("Welcome, new client!!!"), std::string::npos) << jane_out;
  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 4 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 2).bytes, retired);
  EXPECT_EQ(RecordAt(file, 3).Name(), "Jane Doe");
  EXPECT_EQ(RecordAt(file, 3).Phone(), "");
}

TEST(PairadminRetireTest, AMemberRetiredDuringTheirSessionStaysRetired) {
  WorkFolder folder;
  WriteBoard(folder);
  folder.Write("jane.sys", ParameterFileText(ParameterFields{}));  // Jane Doe
  ChildProcess door(PAIRLOOM_PATH, {"jane.sys"});
  ASSERT_TRUE(door.WaitForOutput("[PAUSE]", 10)) << door.Output();
  ASSERT_EQ(RunAdmin({"retire", "2"}).Status, 0);
  const std::string retired = folder.Slurp("people.dat");
  // The pause, the form again with a new phone number, quit.
  door.Send(" 4555-9999" + std::string(8, '\r') + "q");
  ASSERT_TRUE(door.Wait(10));
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_TRUE(door.Output().ends_with(Saving())) << door.Output();
  const std::string after = folder.Slurp("people.dat");
  EXPECT_EQ(RecordAt(after, 2).Name(), std::string(kRetiredName));
  EXPECT_TRUE(after == retired) << "the member file changed after the retire";
  EXPECT_EQ(folder.Slurp("dlog2.dat"), "");
}

TEST(RetiredMemberTest, NoCallerNameCanEqualTheMarker) {
  // The door keeps at most 25 characters of a caller's name.
  EXPECT_GT(kRetiredName.size(), 25u);
  EXPECT_LE(kRetiredName.size(), 40u);
  PersonRecord r = MakeMember("Jane Doe", 'F');
  r.Description.Assign("x");
  RetireRecord(r);
  EXPECT_TRUE(IsRetired(r));
  EXPECT_EQ(r.Gender, ' ');
  EXPECT_EQ(r.Description.Text(), "");
  EXPECT_FALSE(IsRetired(MakeMember("(retired member)", ' ')));
}

}  // namespace
