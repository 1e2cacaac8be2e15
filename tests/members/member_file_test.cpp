// The member file: the record layout byte for byte, whole-record access by
// number, the record count, and the file the initializer creates.
#include "members/member_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/members/member_records.h"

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

TEST(MemberFileTest, InitializerWritesTheHeaderRecordAlone) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("Gone Soon")});
  CreateMemberFile();
  EXPECT_EQ(folder.Slurp("people.dat"), HeaderBytes());
}

}  // namespace
