// The personal-info form: its screen, the typed limits and stored
// capacities of each field, and what it leaves alone.
#include "members/personal_info_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "members/door_state.h"
#include "members/profile_display.h"
#include "tests/support/transcript.h"
#include "tests/support/member_files.h"

namespace {

// Each test queues keys on caller_, runs the form, then compares the screen text and the fields of
// CallerRecord, which the form fills in directly. The kit is reset onto caller_, so caller_ has to
// be a member that lives as long as the test rather than a local of SetUp.
class PersonalInfoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorKit(caller_);
    ResetDoorState();
    DoorSession.DoorInfo.ScreenWidth = 80;
    DoorSession.DoorInfo.UserName.Assign("Keep Me");
    CallerRecord = MakeMember("Keep Me", 'M');
    // All sixty answers start at 3 so that a test can notice if the form writes over even one of
    // them.
    SetAllAnswers(CallerRecord, 3, 1, 60);
    CallerRecordNo = 1;
  }

  WorkFolder folder_;
  ScriptedPlatform caller_;
};

TEST_F(PersonalInfoFormTest, TakesEachAnswerUpToItsLimitAndStoresUpToItsCapacity) {
  // The X is the 41st key, one past the limit of 40, so it is exactly the character that must
  // vanish. The E plays the same part as the 80th key of the description, whose typed limit is 79.
  const std::string phone_41 = "0123456789012345678901234567890123456789X";
  const std::string description_80 = std::string(79, 'd') + "E";
  // Echo and stored text are kept apart because typing and storing are limited separately. They
  // differ only for the age: all 14 characters of "Twenty-nine yr" appear on the screen, but the
  // record keeps the first 10.
  struct Question {
    std::string typed;
    std::string echoed;  // the editor takes no key past the typed limit
    std::string stored;
  };
  const std::vector<Question> questions = {
      {phone_41, phone_41.substr(0, 40), phone_41.substr(0, 40)},          // phone: 40 / 40
      {"12345678901", "1234567890", "1234567890"},                         // weight: 10 / 10
      {"5 ft 11 in!", "5 ft 11 in", "5 ft 11 in"},                         // height: 10 / 10
      {"dark brown", "dark brown", "dark brown"},                          // hair: 10 / 10
      {"hazel", "hazel", "hazel"},                                         // eye: lower case kept
      {std::string(41, 's'), std::string(40, 's'), std::string(40, 's')},  // skin: 40 / 40
      {"Twenty-nine yr", "Twenty-nine yr", "Twenty-nin"},                  // age: typed 40, kept 10
      {description_80, description_80.substr(0, 79), description_80.substr(0, 79)},  // 79 / 80
  };
  std::vector<std::string> echoes;
  for (const Question& q : questions) {
    // The Enter after each answer is still accepted when the limit has been reached, so surplus
    // keys are dropped and do not spill into the next question.
    Type(caller_, q.typed + "\r");
    echoes.push_back(q.echoed);
  }
  PersonalInfoForm();

  EXPECT_EQ(caller_.Output(), transcript::Form(echoes));
  const PersonRecord& r = CallerRecord;
  // This order must follow the order of the questions, since the loop below pairs both lists by
  // index.
  const std::vector<std::string> stored = {
      r.Phone.Text(),    r.Weight.Text(),    r.Height.Text(), r.HairColor.Text(),
      r.EyeColor.Text(), r.SkinColor.Text(), r.Age.Text(),    r.Description.Text()};
  for (std::size_t i = 0; i < questions.size(); ++i) {
    EXPECT_EQ(stored[i], questions[i].stored) << "question " << i + 1;
  }
  // The form never touches the name, the gender or the answers.
  EXPECT_EQ(r.Name.View(), "Keep Me");
  EXPECT_EQ(r.Gender, 'M');
  for (int i = 1; i <= 60; ++i) EXPECT_EQ(r.Answer(i), 3) << "answer " << i;
}

TEST_F(PersonalInfoFormTest, EnterEverywhereEmptiesEveryFieldAndTheProfileShowsOnlyLabels) {
  PersonRecord& r = CallerRecord;
  // A braced list in a range-for needs one common pointer type, so the fields are grouped by
  // capacity: 40 characters here, 10 in the next loop. The old values prove that Enter alone
  // clears a field and does not keep what it held.
  for (auto* field : {&r.Phone, &r.SkinColor}) field->Assign("old value");
  for (auto* field : {&r.Height, &r.Weight, &r.HairColor, &r.EyeColor, &r.Age})
    field->Assign("old");
  r.Description.Assign("old description");
  // One Enter for each of the eight questions.
  Type(caller_, std::string(8, '\r'));
  PersonalInfoForm();
  EXPECT_EQ(caller_.Output(), transcript::Form({}));

  // Without this the profile would be compared together with the text the form has just printed.
  caller_.ClearOutput();
  ShowProfile(CallerRecordNo, false);
  EXPECT_EQ(caller_.Output(),
            "\r\n\r\nSelection 1:\r\n"
            "  Name:         Keep Me\r\n"
            "  Phone number: \r\n"
            "  Age:          \r\n"
            "  Hair color:   \r\n"
            "  Eye color:    \r\n"
            "  Skin color:   \r\n"
            "  Height:       \r\n"
            "  Weight:       \r\n"
            "  Gender:       M\r\n"
            "  Score:        100%\r\n"
            "\r\nDescription:\r\n\r\n\r\n");
}

// The line limit runs out while question k is typed: questions before it
// hold their new answers, question k what was typed so far, and every later
// field the value it had before the form.
TEST_F(PersonalInfoFormTest, LineLimitKeepsTheFieldsAfterTheInterruptedQuestion) {
  PersonRecord& r = CallerRecord;
  // The lambda holds a reference to the record, so it reads the fields as they are when it is
  // called, after the form has run. Its order matches before and expected.
  auto fields = [&] {
    return std::vector<std::string>{r.Phone.Text(),     r.Weight.Text(),     r.Height.Text(),
                                    r.HairColor.Text(), r.EyeColor.Text(),   r.SkinColor.Text(),
                                    r.Age.Text(),       r.Description.Text()};
  };
  const std::vector<std::string> before = {"555-0101", "130",  "5'6\"", "red",
                                           "blue",     "fair", "29",    "Reads a lot."};
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE("interrupted at question " + std::to_string(k + 1));
    // Every round ends with an aborted session and unread keys, so the next one needs a new caller
    // and a kit reset onto it.
    ScriptedPlatform caller;
    ResetDoorKit(caller);
    r.Phone.Assign(before[0]);
    r.Weight.Assign(before[1]);
    r.Height.Assign(before[2]);
    r.HairColor.Assign(before[3]);
    r.EyeColor.Assign(before[4]);
    r.SkinColor.Assign(before[5]);
    r.Age.Assign(before[6]);
    r.Description.Assign(before[7]);
    for (std::size_t i = 0; i < k; ++i) Type(caller, "n" + std::to_string(i) + "\r");
    Type(caller, "abc");
    caller.At(caller.Clock() + 301);  // the limit passes before the next key
    Type(caller, "never\r");
    PersonalInfoForm();
    EXPECT_TRUE(DoorSession.Aborted);
    // For k = 2 this gives "n0", "n1" and "abc" for phone, weight and height, while hair colour
    // onwards stays "red", "blue", "fair" and so on.
    std::vector<std::string> expected = before;
    for (std::size_t i = 0; i < k; ++i) expected[i] = "n" + std::to_string(i);
    expected[k] = "abc";
    EXPECT_EQ(fields(), expected);
    // The keys of "never" must still be waiting, which shows that nothing was read once the limit
    // had passed.
    EXPECT_FALSE(caller.ScriptUsedUp());
  }
}

}  // namespace
