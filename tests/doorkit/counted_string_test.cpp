// Counted strings as they lie in the data files.
#include "doorkit/counted_string.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CountedStringTest, AssignKeepsTheFirstCapacityCharactersAndLeavesTheRest) {
  CountedString<5> s;
  s.Assign("abcdefgh");
  EXPECT_EQ(s.Length, 5);
  EXPECT_EQ(s.Text(), "abcde");
  s.Assign("xy");
  EXPECT_EQ(s.Text(), "xy");
  EXPECT_EQ(std::string(s.Chars, 5), "xycde") << "bytes after the text are not cleared";
  s.Assign("");
  EXPECT_TRUE(s.Empty());
}

TEST(CountedStringTest, LengthByteAboveTheCapacityIsTakenAsTheCapacity) {
  // A damaged field followed by other bytes: nothing past the field is read.
  struct {
    CountedString<4> field;
    char after[4];
  } bytes;
  std::memcpy(&bytes,
              "\xff"
              "abcdXYZW",
              9);
  EXPECT_EQ(bytes.field.Size(), 4u);
  EXPECT_EQ(bytes.field.Text(), "abcd");
}

}  // namespace
