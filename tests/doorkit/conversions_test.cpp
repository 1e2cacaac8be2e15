/*
 * Checks reading integers from text and writing them back as decimal text, on fixed inputs.
 */
#include <gtest/gtest.h>

#include "doorkit/keyboard_input.h"

TEST(TextToIntTest, TakesTheLongestUsableBeginning) {
  // Values wrap to 16 bits: 40000 becomes 40000 - 65536 = -25536, and 65537 becomes 1. Text
  // without a usable number gives 0.
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"12", 12},   {"12abc", 12},
      {" 7", 7},    {"-5x", -5},
      {"+8", 8},    {"abc", 0},
      {"", 0},      {"-", 0},
      {"- 5", 0},   {"$", 0},
      {"1 2", 1},   {"$1F", 31},
      {"$1f", 31},  {"40000", -25536},
      {"65537", 1}, {"2147483648", -13108 /* 214748364 = $0CCCCCCC */},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToInt(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(IntToTextTest, PlainDecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-25), "-25");
  EXPECT_EQ(IntToText(120), "120");
}
