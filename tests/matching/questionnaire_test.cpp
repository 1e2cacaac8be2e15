/*
 * Runs the questionnaire on scripted keys and compares the whole screen output and the caller's
 * answers with what was expected. The expected screens are built from the same question numbers as
 * the test file, so a wrong record shows up as wrong text. The caller's record is global: it is
 * reset before each test but not between two runs inside one test. The missing-file case runs the
 * real program in a child process, because there the error ends the door.
 */
#include "matching/questionnaire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "matching/question_record.h"
#include "members/door_state.h"
#include "members/person_record.h"
#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"
#include "tests/support/member_files.h"
#include "tests/support/transcript.h"

namespace {

const double kNoon = 12 * 3600.0;

QuestionRecord Question(int n) {
  QuestionRecord q{};
  q.QuestionText.Assign("Text of question " + std::to_string(n) + "?");
  for (int k = 1; k <= 4; ++k) {
    q.Choices[k - 1].Assign("Choice " + std::to_string(n) + "." + std::to_string(k));
  }
  return q;
}

// A question file of `records` records: record 0 and questions 1 on.
std::string QuestionFile(int records) {
  std::string file;
  for (int n = 0; n < records; ++n) {
    // Record 0 counts towards `records`: 11 records hold questions 1 to 10, 1 record holds no
    // question, and 0 gives an empty file.
    const QuestionRecord q = n == 0 ? QuestionRecord{} : Question(n);
    file += RecordBytes(q);
  }
  return file;
}

// What the caller sees of question n of QuestionFile, up to the ">" prompt.
std::string QuestionScreen(int n) {
  std::string s = "\r\n\r\n---------------------------------------------------\r\n\r\n";
  s += "Question #" + std::to_string(n) + ":\r\n";
  s += "Text of question " + std::to_string(n) + "?\r\n";
  s += "0: Quit\r\n";
  for (int k = 1; k <= 4; ++k) {
    s += std::to_string(k) + ": Choice " + std::to_string(n) + "." + std::to_string(k) + "\r\n";
  }
  return s + ">";
}

// `echo` is the start number as the caller sees it, which can differ from the keys typed: "1234"
// shows as "123" and "12x" as "12X".
std::string Opening(const std::string& echo) {
  return "\r\nWhich number do you wish to start on?\r\n(1-47)->" + echo +
         "\r\n\r\nThe information you give in this section is confidential.\r\n\r\n";
}

// Needs Linux's /proc. The iterator's own descriptor is counted too, but it is there in every
// call, so two counts can still be compared.
std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

// Question numbers shown, in order.
std::vector<int> AskedQuestions(const std::string& output) {
  std::vector<int> asked;
  for (std::size_t at = output.find("Question #"); at != std::string::npos;
       at = output.find("Question #", at + 1)) {
    // "Question #" is 10 characters long, so atoi starts at the number and stops at the colon
    // after it.
    asked.push_back(std::atoi(output.c_str() + at + 10));
  }
  return asked;
}

class QuestionnaireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorKit(platform);
    ResetDoorState();
    CallerRecordNo = 1;
    // Counted after the resets, so that nothing they open can pass for a question file left open.
    descriptors_before = OpenDescriptors();
  }

  // Runs the questionnaire over a file of `records` records, the caller
  // typing `keys`.
  void Run(int records, const std::string& keys) {
    folder.Write(kQuestionFileName, QuestionFile(records));
    // A fresh platform drops the output and unread keys of an earlier run, which lets tests call
    // Run in a loop and compare the output whole.
    platform = ScriptedPlatform();
    ResetDoorKit(platform);
    platform.Keys(keys);
    Questionnaire();
    EXPECT_EQ(OpenDescriptors(), descriptors_before) << "the question file was left open";
  }

  WorkFolder folder;
  ScriptedPlatform platform;
  std::size_t descriptors_before = 0;
};

TEST_F(QuestionnaireTest, AsksFromTheStartNumberToTheLastQuestion) {
  // With 11 records question 10 is the last, so the run ends by itself without a '0'.
  Run(11,
      "9\r2"
      "3");
  EXPECT_EQ(platform.Output(),
            Opening("9") + QuestionScreen(9) + "2\r\n" + QuestionScreen(10) + "3\r\n");
  EXPECT_EQ(CallerRecord.Answer(9), 2);
  EXPECT_EQ(CallerRecord.Answer(10), 3);
  EXPECT_EQ(CallerRecord.Answer(8), 0);
  EXPECT_TRUE(platform.ScriptUsedUp());
}

TEST_F(QuestionnaireTest, StartNumbersOutsideOneToFortySevenStartAtOne) {
  // Input is cut to three characters, so "1234" becomes 123, which is out of range and starts at
  // 1. Digits before a letter still count ("12x" is 12), and a leading blank is skipped.
  const struct {
    const char* typed;
    const char* echo;
    int first;
  } cases[] = {
      {"", "", 1},        {"0", "0", 1},      {"-5", "-5", 1},  {"48", "48", 1}, {"999", "999", 1},
      {"1234", "123", 1}, {"12x", "12X", 12}, {"47", "47", 47}, {" 7", " 7", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The file holds questions 1 to 49, so 48 is turned down for its range and not because the
    // question is absent. The '0' then leaves at the first question shown.
    Run(50, std::string(c.typed) + "\r0");
    EXPECT_EQ(platform.Output(), Opening(c.echo) + QuestionScreen(c.first) + "0\r\n");
  }
}

TEST_F(QuestionnaireTest, OnlyQuestionsUpToFortySevenAreAsked) {
  // Questions 48 and 49 are in the file, so only the limit of 47 can end this run.
  Run(50, "45\r123");
  EXPECT_EQ(AskedQuestions(platform.Output()), (std::vector<int>{45, 46, 47}));
  EXPECT_EQ(CallerRecord.Answer(45), 1);
  EXPECT_EQ(CallerRecord.Answer(46), 2);
  EXPECT_EQ(CallerRecord.Answer(47), 3);
  EXPECT_EQ(CallerRecord.Answer(48), 0);
  EXPECT_TRUE(platform.ScriptUsedUp());
}

TEST_F(QuestionnaireTest, StartNumbersPastTheFileAskNothing) {
  const struct {
    int records;
    const char* start;
  } cases[] = {{11, "20"}, {1, "1"}, {1, "5"}, {0, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, start " + c.start);
    Run(c.records, std::string(c.start) + "\r");
    EXPECT_EQ(platform.Output(), Opening(c.start));
  }
}

TEST_F(QuestionnaireTest, ZeroEndsTheRunAndKeepsTheOldAnswer) {
  // Answer 5 starts at 3 so that a '0' stored as an answer would be noticed. The keys give 2 to
  // question 3 and 4 to question 4, then leave at question 5.
  CallerRecord.Answer(5) = 3;
  CallerRecord.Answer(6) = 1;
  Run(11,
      "3\r24"
      "0"
      "1");
  EXPECT_EQ(AskedQuestions(platform.Output()), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(CallerRecord.Answer(3), 2);
  EXPECT_EQ(CallerRecord.Answer(4), 4);
  EXPECT_EQ(CallerRecord.Answer(5), 3);
  EXPECT_EQ(CallerRecord.Answer(6), 1);
  EXPECT_FALSE(platform.ScriptUsedUp()) << "the key after '0' must not be read";
}

TEST_F(QuestionnaireTest, KeysOutsideTheAnswerSetAreIgnoredWithoutEcho) {
  Run(11,
      "10\r5x9\r Q"
      "4");
  EXPECT_EQ(platform.Output(), Opening("10") + QuestionScreen(10) + "4\r\n");
  EXPECT_EQ(CallerRecord.Answer(10), 4);
}

TEST_F(QuestionnaireTest, EmptyAndOverlongStringsInARecord) {
  std::string file = QuestionFile(2);
  QuestionRecord odd{};
  odd.QuestionText.Length = 200;  // only 80 characters are there to show
  for (char& c : odd.QuestionText.Chars) c = 'Q';
  file += RecordBytes(odd);
  folder.Write(kQuestionFileName, file);
  // Run would overwrite the handmade file, so the questionnaire is called directly on the platform
  // from SetUp.
  platform.Keys("2\r1");
  Questionnaire();
  // A line of 80 characters goes out without its line end.
  EXPECT_EQ(platform.Output(),
            Opening("2") +
                "\r\n\r\n---------------------------------------------------\r\n\r\n"
                "Question #2:\r\n" +
                std::string(80, 'Q') + "0: Quit\r\n1: \r\n2: \r\n3: \r\n4: \r\n>1\r\n");
}

TEST_F(QuestionnaireTest, StartLinePastTheLineLimitAsksNothing) {
  for (int i = 1; i <= 47; ++i) CallerRecord.Answer(i) = 2;
  const PersonRecord before = CallerRecord;
  folder.Write(kQuestionFileName, QuestionFile(50));
  // Enter and the four answers come only 301 seconds after noon. The output must stop at the
  // echoed 1, with none of them acted on.
  platform.Keys("1").At(kNoon + 301).Keys("\r1111");
  Questionnaire();
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(platform.Output(), "\r\nWhich number do you wish to start on?\r\n(1-47)->1");
  EXPECT_EQ(RecordBytes(CallerRecord), RecordBytes(before));
  EXPECT_EQ(OpenDescriptors(), descriptors_before);
}

// A missing question file ends the door with the run-time error report as
// soon as the entry is chosen; the caller's record is not saved.
TEST(QuestionnaireProgramTest, MissingQuestionFileEndsTheDoor) {
  WorkFolder folder;
  PersonRecord jane = MakeMember("Jane Doe", 'F');
  jane.Answer(12) = 7;  // cleaned at start-up: a save would change the file
  const std::string members = MemberFileBytes({jane});
  folder.Write("people.dat", members);
  folder.Write("door.sys", ParameterFileText(ParameterFields{}));

  const ProgramResult door = RunProgram(PAIRLOOM_PATH, {"door.sys"}, " 1");
  EXPECT_EQ(door.Status, 2);
  const std::string& out = door.Output;
  // The menu must have been shown, which proves that the error comes from choosing the entry and
  // not from start-up.
  const std::string tail = transcript::kMenuLines[0];
  ASSERT_NE(out.find(tail), std::string::npos);
  const std::string ending = ">1\r\nRuntime error 2: file not found\r\n";
  // Without this check a shorter output would make the unsigned subtraction below wrap, and substr
  // would throw.
  ASSERT_GE(out.size(), ending.size());
  EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
  EXPECT_EQ(folder.Slurp("people.dat"), members);
  EXPECT_FALSE(folder.Exists("dlog1.dat"));
}

}  // namespace
