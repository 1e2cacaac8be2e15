// The member file: the record layout byte for byte, whole-record access by
// number, the record count, and the file the initializer creates.
#include "members/member_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/member_files.h"

namespace {

// A record image with every field at its offset, built byte by byte.
std::string RecordImage() {
  std::string bytes(kRecordBytes, '\0');
  auto put = [&bytes](std::size_t offset, const std::string& text) {
    bytes[offset] = static_cast<char>(text.size());
    bytes.replace(offset + 1, text.size(), text);
  };
  put(0, "Ann Example");
  put(41, "555-0142");
  put(82, "olive");
  put(123, "170cm");
  put(134, "60kg");
  put(145, "black");
  put(156, "brown");
  put(167, "1/2/1965");
  bytes[178] = 'f';
  put(179, "Plays the cello.");
  for (int i = 1; i <= 60; ++i) bytes[259 + i] = static_cast<char>(i % 5);
  bytes[320] = 0;
  bytes[30] = 'Q';  // a slack byte of Name: no meaning, but kept
  return bytes;
}

TEST(MemberFileTest, ReadsTheFieldsAtTheirOffsets) {
  WorkFolder folder;
  folder.Write("people.dat", HeaderBytes() + RecordImage());
  PersonRecord r{};
  MemberFile file;
  EXPECT_EQ(file.RecordCount(), 2);
  file.Seek(1);
  file.Read(r);
  file.Close();
  EXPECT_EQ(r.Name.View(), "Ann Example");
  EXPECT_EQ(r.Phone.View(), "555-0142");
  EXPECT_EQ(r.SkinColor.View(), "olive");
  EXPECT_EQ(r.Height.View(), "170cm");
  EXPECT_EQ(r.Weight.View(), "60kg");
  EXPECT_EQ(r.HairColor.View(), "black");
  EXPECT_EQ(r.EyeColor.View(), "brown");
  EXPECT_EQ(r.Age.View(), "1/2/1965");
  EXPECT_EQ(r.Gender, 'f');
  EXPECT_EQ(r.Description.View(), "Plays the cello.");
  EXPECT_EQ(r.Answer(1), 1);
  EXPECT_EQ(r.Answer(4), 4);
  EXPECT_EQ(r.Answer(5), 0);
  EXPECT_EQ(r.Answer(60), 0);
  EXPECT_EQ(r.Answer(59), 4);
  EXPECT_EQ(RecordBytes(r), RecordImage());  // slack bytes come along unchanged
}

TEST(MemberFileTest, CountsWholeRecordsOnly) {
  const struct {
    std::size_t size;
    long count;
  } cases[] = {{0, 0}, {320, 0}, {321, 1}, {641, 1}, {642, 2}, {742, 2}};
  for (const auto& c : cases) {
    WorkFolder folder;
    folder.Write("people.dat", std::string(c.size, 'x'));
    MemberFile file;
    EXPECT_EQ(file.RecordCount(), c.count) << c.size << " bytes";
  }
}

TEST(MemberFileTest, ReadsInOrderAndWritesOneRecordInPlace) {
  WorkFolder folder;
  const PersonRecord a = MakeMember("A"), b = MakeMember("B"), c = MakeMember("C");
  WriteMemberFile(folder, {a, b, c});
  const std::string before = folder.Slurp("people.dat");

  PersonRecord first{}, second{};
  {
    MemberFile file;
    file.Seek(1);
    file.Read(first);
    file.Read(second);  // each read moves on by one record
  }
  EXPECT_EQ(first.Name.View(), "A");
  EXPECT_EQ(second.Name.View(), "B");

  PersonRecord changed = MakeMember("Bee", 'M');
  changed.Answer(47) = 3;
  {
    MemberFile file;
    file.Seek(2);
    file.Write(changed);
  }
  const std::string after = folder.Slurp("people.dat");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 642), before.substr(0, 642));
  EXPECT_EQ(after.substr(642, 321), RecordBytes(changed));
  EXPECT_EQ(after.substr(963), before.substr(963));

  // Writing at the record count appends exactly one record.
  {
    MemberFile file;
    file.Seek(file.RecordCount());
    file.Write(a);
  }
  const std::string appended = folder.Slurp("people.dat");
  ASSERT_EQ(appended.size(), 5 * kRecordBytes);
  EXPECT_EQ(appended.substr(4 * kRecordBytes), RecordBytes(a));
}

// Members 1 to n named "M1", "M2", ..., each with its number in answer 1.
std::vector<PersonRecord> Numbered(int n) {
  std::vector<PersonRecord> members;
  for (int i = 1; i <= n; ++i) {
    members.push_back(MakeMember("M" + std::to_string(i)));
    members.back().Answer(1) = static_cast<std::uint8_t>(i);
  }
  return members;
}

TEST(MemberFileTest, RecordsLookedAtInPlaceAcrossReadBlocks) {
  WorkFolder folder;
  const std::vector<PersonRecord> members = Numbered(700);  // several 64 KiB blocks
  WriteMemberFile(folder, members);
  MemberFile file;
  file.Seek(1);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const PersonRecord& r = file.Next();
    ASSERT_EQ(RecordBytes(r), RecordBytes(members[i])) << "record " << i + 1;
  }
  // A jump back re-reads from there; Read copies the record.
  PersonRecord copy{};
  file.Seek(204);
  file.Read(copy);
  EXPECT_EQ(copy.Name.View(), "M204");
  EXPECT_EQ(file.Next().Name.View(), "M205");
}

TEST(MemberFileTest, FileThatGrowsDuringAnOpenIsReadToItsNewEnd) {
  WorkFolder folder;
  WriteMemberFile(folder, Numbered(3));
  MemberFile file;
  EXPECT_EQ(file.RecordCount(), 4);
  file.Seek(1);
  EXPECT_EQ(file.Next().Name.View(), "M1");
  // Another session appends a member meanwhile.
  folder.Write("people.dat", folder.Slurp("people.dat") + RecordBytes(MakeMember("M4")));
  for (const char* name : {"M2", "M3", "M4"}) EXPECT_EQ(file.Next().Name.View(), name);
  // A record written through this open is what a later read sees.
  file.Seek(2);
  file.Write(MakeMember("Two"));
  file.Seek(2);
  EXPECT_EQ(file.Next().Name.View(), "Two");
  EXPECT_EQ(file.RecordCount(), 5);
}

TEST(MemberFileTest, ReadPastTheLastWholeRecordIsErrorHundred) {
  WorkFolder folder;
  const struct {
    const char* what;
    long seek;
    int reads;
  } cases[] = {{"at the count", 3, 1},
               {"past the count", 9, 1},
               {"running off the end", 1, 3},
               {"before the file", -1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("people.dat", HeaderBytes() + RecordBytes(MakeMember("A")) +
                                   RecordBytes(MakeMember("B")) + "partial");
    EXPECT_EXIT(
        {
          MemberFile file;
          file.Seek(c.seek);
          for (int i = 0; i < c.reads; ++i) file.Next();
          std::exit(0);
        },
        ::testing::ExitedWithCode(100), "");
  }
  // The file shrinks under an open: the next block read fails the same way.
  folder.Write("people.dat", HeaderBytes() + RecordBytes(MakeMember("A")));
  EXPECT_EXIT(
      {
        MemberFile file;
        file.RecordCount();
        folder.Write("people.dat", HeaderBytes());
        file.Seek(1);
        file.Next();
        std::exit(0);
      },
      ::testing::ExitedWithCode(100), "");
}

TEST(MemberFileTest, InitializerWritesTheHeaderRecordAlone) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("Gone Soon")});
  CreateMemberFile();
  EXPECT_EQ(folder.Slurp("people.dat"), HeaderBytes());
}

}  // namespace
