// pairadmin under faults injected through the door kit's file seam: a lock
// a door session holds too long, a full disk, a backup that cannot be
// written. Each ends with an error that names the file, and no file has
// changed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "admin/admin_error.h"
#include "admin/member_check.h"
#include "admin/member_listing.h"
#include "admin/member_retire.h"
#include "admin/member_seed.h"
#include "tests/support/transcript.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/member_files.h"

namespace {

void WriteBoard(const WorkFolder& folder) {
  PersonRecord jane = MakeMember("Jane Doe", 'F');
  jane.Answer(5) = 9;  // something for the repair to do
  WriteMemberFile(folder, {MakeMember("Bo Lind", 'M'), jane});
  folder.Write("dlog2.dat", transcript::MailBlock("Bo Lind", {"Hi"}));
}

SeedOptions Seed(long count) {
  SeedOptions options;
  options.Count = count;
  return options;
}

// The message of the AdminError that `run` throws ("" when none).
template <typename Run>
std::string ErrorOf(Run run) {
  std::ostringstream out;
  try {
    run(out);
  } catch (const AdminError& e) {
    return e.what();
  }
  return "";
}

TEST(PairadminFaultTest, ALockHeldTooLongChangesNothing) {
  WorkFolder folder;
  WriteBoard(folder);
  const std::string people = folder.Slurp("people.dat");
  const std::string locked =
      "people.dat: still locked by a door session after 10 s; try again when the node is free";
  FaultyFileSystem fs;
  fs.UnobtainableLocks("people.dat");
  EXPECT_EQ(ErrorOf([](std::ostream& out) { RetireMember(out, "2"); }), locked);
  EXPECT_EQ(ErrorOf([](std::ostream& out) { ListMembers(out, 0, ListFormat::kJson); }), locked);
  EXPECT_EQ(ErrorOf([](std::ostream& out) { CheckBoard(out, true); }), locked);
  EXPECT_EQ(ErrorOf([](std::ostream& out) { SeedMembers(out, Seed(5)); }), locked);
  EXPECT_EQ(folder.Slurp("people.dat"), people);
  EXPECT_EQ(folder.Slurp("dlog2.dat"), transcript::MailBlock("Bo Lind", {"Hi"}));
  EXPECT_FALSE(folder.Exists("dlog3.dat"));
}

TEST(PairadminFaultTest, AFullDiskLeavesTheMemberFileAsItWas) {
  WorkFolder folder;
  WriteBoard(folder);
  const std::string people = folder.Slurp("people.dat");
  FaultyFileSystem fs;
  fs.ShortWrites("people.dat", 3 * kRecordBytes + 100);
  EXPECT_EQ(ErrorOf([](std::ostream& out) { SeedMembers(out, Seed(10)); }),
            "people.dat: write error; the file was put back as it was (No space left on device)");
  EXPECT_EQ(folder.Slurp("people.dat"), people);
}

TEST(PairadminFaultTest, ARepairWhoseBackupFailsRepairsNothing) {
  WorkFolder folder;
  WriteBoard(folder);
  const std::string people = folder.Slurp("people.dat");
  FaultyFileSystem fs;
  fs.FailCall(FileCall::kSync, 1, EIO);  // the backup's, the first sync
  const std::string error = ErrorOf([](std::ostream& out) { CheckBoard(out, true); });
  EXPECT_EQ(error.rfind("people.dat.bak-", 0), 0u) << error;
  EXPECT_NE(error.find("cannot be written to the disk (Input/output error)"), std::string::npos);
  EXPECT_EQ(folder.Slurp("people.dat"), people);
}

}  // namespace
