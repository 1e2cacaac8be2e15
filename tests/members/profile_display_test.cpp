// The profile screen: the record it shows (from memory for the caller, from
// the file for others, nothing for numbers that name no member), the
// labels, the score line, and the offer to send a message.
#include "members/profile_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "doorkit/door_session.h"
#include "members/compatibility.h"
#include "members/door_state.h"
#include "tests/support/transcript.h"
#include "tests/support/member_files.h"

namespace {

// The caller is member 1 and lives in CallerRecord. Tests that look at someone else first write a
// member file whose records follow the numbering, so the second entry passed to WriteMemberFile is
// shown as selection 2.
class ProfileDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorKit(caller_);
    ResetDoorState();
    DoorSession.DoorInfo.ScreenWidth = 80;
    DoorSession.DoorInfo.UserName.Assign("Caller Person");
    CallerRecord = MakeMember("Caller Person", 'M');
    CallerRecordNo = 1;
  }

  WorkFolder folder_;
  ScriptedPlatform caller_;
};

TEST_F(ProfileDisplayTest, ShowsAnotherMemberFromTheFile) {
  PersonRecord member = MakeMember("Mary Major", 'f');  // shown as stored
  member.Phone.Assign("555-0177");
  member.Age.Assign("31");
  member.HairColor.Assign("blond");
  member.EyeColor.Assign("grey");
  member.SkinColor.Assign("pale");
  member.Height.Assign("165cm");
  member.Weight.Assign("58kg");
  member.Description.Assign("Climbs mountains on weekends.");
  SetAllAnswers(CallerRecord, 1);
  SetAllAnswers(member, 2);  // 47 apart: 67%
  WriteMemberFile(folder_, {CallerRecord, member});
  // The key has to be queued before the call, because the offer is printed and answered inside
  // ShowProfile. A single n is enough without Enter; it is echoed as "No" and makes the result
  // false.
  Type(caller_, "n");
  EXPECT_FALSE(ShowProfile(2, true));
  EXPECT_EQ(caller_.Output(),
            "\r\n\r\nSelection 2:\r\n"
            "  Name:         Mary Major\r\n"
            "  Phone number: 555-0177\r\n"
            "  Age:          31\r\n"
            "  Hair color:   blond\r\n"
            "  Eye color:    grey\r\n"
            "  Skin color:   pale\r\n"
            "  Height:       165cm\r\n"
            "  Weight:       58kg\r\n"
            "  Gender:       f\r\n"
            "  Score:        67%\r\n"
            "\r\n"
            "Description:\r\n"
            "Climbs mountains on weekends.\r\n"
            "\r\n"
            "Would you like to send \"Mary Major\" a message? (y/n):No\r\n");
  // The record read from the file stays in the shared ViewRecord after the call.
  EXPECT_EQ(ViewRecord.Name.View(), "Mary Major");
}

TEST_F(ProfileDisplayTest, ScoreLineFollowsTheAnswers) {
  struct Case {
    const char* what;
    int caller_answer;
    int member_answer;
    const char* line;
  };
  // With 47 scored questions, a gap of 3 on each adds up to 141, which is 0%. An unanswered
  // question counts as 0, so against all 4s the total is 188 and the score falls below zero to
  // -33%.
  const Case cases[] = {
      {"all equal", 3, 3, "  Score:        100%"},
      {"three apart everywhere", 1, 4, "  Score:        0%"},
      {"caller unanswered, member all 4", 0, 4, "  Score:        -33%"},
      {"one apart everywhere", 2, 1, "  Score:        67%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caller_.ClearOutput();
    CallerRecord = MakeMember("Caller Person", 'M');
    SetAllAnswers(CallerRecord, static_cast<std::uint8_t>(c.caller_answer));
    PersonRecord member = MakeMember("Other", 'F');
    SetAllAnswers(member, static_cast<std::uint8_t>(c.member_answer));
    // Answers past question 47 are never scored.
    SetAllAnswers(member, 4, 48, 60);
    // The file is rewritten in each pass because member 2 is read from there, not from the local
    // variable.
    WriteMemberFile(folder_, {CallerRecord, member});
    ShowProfile(2, false);
    // The line break in front ties the match to a whole line, so "0%" cannot be found inside
    // "100%", and the text behind it fixes the score as the last line before the description.
    EXPECT_NE(caller_.Output().find(std::string("\r\n") + c.line + "\r\n\r\nDescription:"),
              std::string::npos)
        << caller_.Output();
  }
}

TEST_F(ProfileDisplayTest, OwnProfileComesFromMemoryScoresFullAndOffersMail) {
  WriteMemberFile(folder_, {CallerRecord});
  // From here on memory and file disagree, so the expected screen can only come from CallerRecord.
  CallerRecord.Phone.Assign("changed just now");  // not saved yet
  SetAllAnswers(CallerRecord, 4);
  Type(caller_, "y\r");
  // Accepting the offer is the answer; the screens that call the display
  // run the composer for that number, here the caller's own.
  EXPECT_TRUE(ShowProfile(1, true));
  EXPECT_EQ(caller_.Output(), transcript::ProfileScreen(1, CallerRecord, 100, true) + "Yes\r\n");
  // Only the y is consumed; the Enter stays queued for whoever reads next.
  EXPECT_EQ(caller_.KeysLeft(), 1u);
  EXPECT_EQ(folder_.Slurp("dlog1.dat"), "");
}

TEST_F(ProfileDisplayTest, NumbersThatNameNoMemberShowNothing) {
  PersonRecord header{};
  header.Name.Assign("Header Text");  // whatever the header holds, it is no member
  header.Reserved = 1;
  // Records are numbered by their place in the file with the header as 0, so the members here are
  // 1 to 3 and 4 is the first number past the end.
  folder_.Write("people.dat", RecordBytes(header) + RecordBytes(CallerRecord) +
                                  RecordBytes(MakeMember("Two")) +
                                  RecordBytes(MakeMember("Three")));
  // The caller is member 2, so showing member 3 at the end has to go through the file.
  CallerRecordNo = 2;
  Type(caller_, "yy");
  for (std::int16_t n : {0, -1, -32768, 4, 5, 32767}) {
    EXPECT_FALSE(ShowProfile(n, true));
    // The output is not cleared between numbers, so text printed for one of them would also fail
    // the checks that follow.
    EXPECT_EQ(caller_.Output(), "") << "record " << n;
  }
  EXPECT_FALSE(caller_.ScriptUsedUp());  // no offer was made, no key read
  // A valid number still works afterwards, so the silence above is not caused by an unreadable
  // file.
  ShowProfile(3, false);
  EXPECT_NE(caller_.Output().find("Selection 3:\r\n  Name:         Three\r\n"), std::string::npos);
}

TEST_F(ProfileDisplayTest, MailOfferIsCutAtEightyCharacters) {
  const std::string name_40 = "Bartholomew Maximilian Featherstonehaugh";
  ASSERT_EQ(name_40.size(), 40u);
  WriteMemberFile(folder_, {CallerRecord, MakeMember(name_40, 'M')});
  Type(caller_, "n");
  EXPECT_FALSE(ShowProfile(2, true));
  // The text before the name is 24 characters, the name 40 and the rest 16, which makes 80. The
  // closing "n):" is what gets cut.
  const std::string offer = "Would you like to send \"" + name_40 + "\" a message? (y/";
  ASSERT_EQ(offer.size(), 80u);
  const std::string out = caller_.Output();
  // The last 84 characters are the 80 of the offer plus "No" and the line break, so the answer
  // follows the cut text directly.
  EXPECT_EQ(out.substr(out.size() - 84), offer + "No\r\n");
}

TEST_F(ProfileDisplayTest, LengthBytesAboveTheCapacityAreClamped) {
  PersonRecord member = MakeMember("Damaged", 'F');
  // The whole array is filled so that exactly 40 sevens followed by a line break can only result
  // from clamping the length.
  std::memset(member.Phone.Chars, '7', sizeof member.Phone.Chars);
  member.Phone.Length = 99;  // more than the 40 the field holds
  WriteMemberFile(folder_, {CallerRecord, member});
  ShowProfile(2, false);
  EXPECT_NE(caller_.Output().find("  Phone number: " + std::string(40, '7') + "\r\n  Age:"),
            std::string::npos);
}

TEST_F(ProfileDisplayTest, AbortedSessionShowsNothingAndSendsNoMail) {
  WriteMemberFile(folder_, {CallerRecord, MakeMember("Other")});
  DoorSession.Aborted = true;
  Type(caller_, "yhello\r");
  EXPECT_FALSE(ShowProfile(2, true));
  EXPECT_EQ(caller_.Output(), "");
  EXPECT_FALSE(caller_.ScriptUsedUp());
  EXPECT_EQ(folder_.Slurp("dlog2.dat"), "");
}

TEST(CompatibilityTest, DifferenceTotalOverQuestionsOneToFortySeven) {
  PersonRecord a{}, b{};
  EXPECT_EQ(DifferenceTotal(a, b), 0);
  SetAllAnswers(b, 4);
  EXPECT_EQ(DifferenceTotal(a, b), 188);  // unanswered counts as 0
  SetAllAnswers(a, 1, 1, 60);
  EXPECT_EQ(DifferenceTotal(a, b), 141);
  // Question 47 now agrees, which takes 3 off the 141. Question 48 lies outside the scored range,
  // so changing it has no effect.
  a.Answer(47) = 4;
  b.Answer(48) = 1;
  EXPECT_EQ(DifferenceTotal(a, b), 138);
  EXPECT_EQ(DifferenceTotal(b, a), 138);
}

// Every byte value in every scored place, and answers 48 to 60 that must
// not count: the plain and the SSE2 form give the same totals.
TEST(CompatibilityTest, PlainAndVectorFormsAgree) {
  // A fixed seed makes every run use the same values, so a failing round can be repeated.
  std::uint32_t state = 7;
  const auto next = [&state](std::uint32_t below) {
    // The multiplication wraps at 32 bits, and the upper half is used because the low bits of such
    // a generator repeat quickly. From state 7 the first step gives 3429651764, whose upper half
    // is 52332, so a range of 5 yields 2.
    state = state * 1103515245u + 12345u;
    return static_cast<std::uint8_t>((state >> 16) % below);
  };
  for (int round = 0; round < 2000; ++round) {
    PersonRecord a{}, b{};
    const std::uint32_t range = round % 2 == 0 ? 5 : 256;  // answers, or any stored byte
    for (int q = 1; q <= 60; ++q) {
      a.Answer(q) = next(range);
      b.Answer(q) = next(range);
    }
    int expected = 0;
    // The bytes are widened to int before the subtraction, so a smaller first answer gives a
    // negative number for abs and does not wrap.
    for (int q = 1; q <= 47; ++q) expected += std::abs(a.Answer(q) - b.Answer(q));
    ASSERT_EQ(DifferenceTotalPlain(a, b), expected) << "round " << round;
#ifdef __SSE2__
    // The vector form is compared only where the compiler targets SSE2.
    ASSERT_EQ(DifferenceTotalSse2(a, b), expected) << "round " << round;
#endif
    ASSERT_EQ(DifferenceTotal(a, b), expected) << "round " << round;
  }
  PersonRecord a{}, b{};
  // The largest possible total, 47 * 255 = 11985, shows that neither form adds up in a sum too
  // narrow to hold it.
  SetAllAnswers(a, 255);
  SetAllAnswers(b, 255, 48, 60);
  EXPECT_EQ(DifferenceTotalPlain(a, b), 47 * 255);
#ifdef __SSE2__
  EXPECT_EQ(DifferenceTotalSse2(a, b), 47 * 255);
#endif
}

// The percentages follow 100 - total * 100 / 141, rounded to the nearest whole number. A total of
// 72 gives 48.94 and so 49; 142 gives -0.71 and so -1, where cutting off the fraction would give
// 0.
TEST(CompatibilityTest, ScorePercentRoundsHalvesAwayFromZero) {
  const struct {
    int total;
    int percent;
  } cases[] = {{0, 100}, {1, 99},  {46, 67}, {47, 67},  {70, 50},  {71, 50},
               {72, 49}, {140, 1}, {141, 0}, {142, -1}, {188, -33}};
  for (const auto& c : cases) EXPECT_EQ(ScorePercent(c.total), c.percent) << "total " << c.total;
}

}  // namespace
