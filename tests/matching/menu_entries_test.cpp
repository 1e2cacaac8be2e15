// The main menu's entries for the questionnaire, the match lists and the
// Client-Viewer, each reached in a whole session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_run.h"
#include "matching/question_record.h"
#include "members/person_record.h"
#include "tests/support/door_test_support.h"
#include "tests/support/member_files.h"
#include "tests/support/transcript.h"

namespace {

PersonRecord Person(const std::string& name, char gender, int answer) {
  PersonRecord r{};
  r.Name.Assign(name);
  r.Gender = gender;
  for (int q = 1; q <= 47; ++q) r.Answer(q) = static_cast<std::uint8_t>(answer);
  return r;
}

// Record 0 is blank, so question n lies at record n and the file holds one record more than
// `questions`.
std::string QuestionFile(int questions) {
  std::string file = RecordBytes(QuestionRecord{});
  for (int n = 1; n <= questions; ++n) {
    QuestionRecord q{};
    q.QuestionText.Assign("Question text " + std::to_string(n));
    file += RecordBytes(q);
  }
  return file;
}

TEST(MenuEntriesTest, EachKeyReachesItsScreen) {
  // The keys after the menu key leave the screen again and end the session. In the first row Enter
  // gives an empty start number, which means question 1, 0 leaves the questionnaire and Q ends the
  // door.
  const struct {
    const char* keys;  // after the pause key of the new-mail screen
    std::string marker;
  } cases[] = {
      {"1\r0"
       "Q",
       "Question #1:\r\nQuestion text 1\r\n"},
      {"a\r0"
       "Q",
       "Question #1:\r\nQuestion text 1\r\n"},
      {"2"
       "0\rQ",
       " 1- Ann  "},
      {"f"
       "0\rQ",
       " 1- Ann  "},
      {"3"
       "0\rQ",
       " 1- Mo  "},
      {"m"
       "0\rQ",
       " 1- Mo  "},
      {"6"
       "qQ",
       "Command->Q\r\n"},
      {"u"
       ".qQ",
       "Selection 2:\r\n  Name:         Ann\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    WorkFolder folder;
    folder.Write("people.dat", MemberFileBytes({Person("Jane Doe", 'F', 2), Person("Ann", 'F', 2),
                                                Person("Mo", 'M', 3)}));
    folder.Write("query.dat", QuestionFile(2));
    folder.Write("door.sys", ParameterFileText(ParameterFields{}));
    ScriptedPlatform platform;
    ResetDoorKit(platform);
    platform.Keys(std::string(" ") + c.keys);
    EXPECT_EQ(RunDoor({"door.sys"}), 0);
    const std::string& out = platform.Output();
    EXPECT_NE(out.find(c.marker), std::string::npos) << out;
    const bool lists = out.find("Here is the list") != std::string::npos;
    // The list heading must show in the four rows whose marker starts with " 1-" and be absent
    // from the other four.
    EXPECT_EQ(lists, c.marker.starts_with(" 1-"));
    EXPECT_TRUE(out.ends_with(transcript::Saving()));
  }
}

TEST(MenuEntriesTest, AnswersGivenInTheSessionAreSavedAndScored) {
  WorkFolder folder;
  PersonRecord jane = Person("Jane Doe", 'F', 1);
  jane.Answer(2) = 0;
  folder.Write("people.dat", MemberFileBytes({jane, Person("Mo", 'M', 1)}));
  // Question 3 has to exist: with two questions the questionnaire would end after answer 2, and
  // the '0' would go to the menu.
  folder.Write("query.dat", QuestionFile(3));
  folder.Write("door.sys", ParameterFileText(ParameterFields{}));
  ScriptedPlatform platform;
  ResetDoorKit(platform);
  // Answer question 2 with 4, then look at the males: Mo (all 1) is now 3
  // apart, which is 98%.
  platform.Keys(
      " A2\r40"
      "M"
      "0\rQ");
  EXPECT_EQ(RunDoor({"door.sys"}), 0);
  EXPECT_NE(
      platform.Output().find(" 1- Mo" + std::string(38, ' ') + std::string(10, ' ') + "98%\r\n"),
      std::string::npos);
  // Answer 2 is 0 in the file, so the match must work from the answer just given, not from the
  // stored one.
  EXPECT_EQ(platform.Output().find("You have not answered"), std::string::npos);
  // Records are 321 bytes and record 0 is the header, so this cuts out record 1, the caller's.
  // Answer q is at offset 259 + q, which puts answer 2 at 261.
  const std::string saved = folder.Slurp("people.dat").substr(321, 321);
  EXPECT_EQ(saved[260 + 1], 4);  // answer 2
  EXPECT_EQ(saved[260 + 2], 1);  // answer 3, left by the '0'
}

}  // namespace
