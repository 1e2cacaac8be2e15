#include "matching/questionnaire.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "doorkit/checked_file.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "matching/question_record.h"
#include "members/door_state.h"

namespace {

constexpr off_t kQuestionRecordSize = static_cast<off_t>(sizeof(QuestionRecord));
constexpr const char* kSeparator = "---------------------------------------------------";
constexpr const char* kAnswerKeys = "01234";

// Shows question q and stores the caller's answer; the key read, '0' to stop.
char AskQuestion(std::int16_t q, const QuestionRecord& question) {
  NewLine();
  NewLine();
  WriteLine(kSeparator);
  NewLine();
  WriteLine("Question #" + IntToText(q) + ":");
  WriteLine(question.QuestionText.View());
  WriteLine("0: Quit");
  for (int k = 1; k <= 4; ++k) {
    WriteLine(IntToText(k) + ": " + question.Choices[k - 1].Text());
  }
  WriteText(">");
  char key = 0;
  ReadHotkey(key, kAnswerKeys);
  if (key != '0') CallerRecord.Answer(q) = static_cast<std::uint8_t>(key - '0');
  return key;
}

}  // namespace

void Questionnaire() {
  // The file is opened before anything is shown, so a missing or unreadable
  // question file ends the door right away.
  const int fd = CheckedOpen(kQuestionFileName, O_RDONLY);

  NewLine();
  WriteLine("Which number do you wish to start on?");
  WriteText("(1-" + IntToText(MaxQuestion) + ")->");
  ReadLine(InputLine, 3, true);
  std::int16_t start = TextToInt(InputLine.View());
  if (start <= 0 || start >= MaxQuestion + 1) start = 1;

  NewLine();
  NewLine();
  WriteLine("The information you give in this section is confidential.");
  NewLine();

  CheckedSeek(fd, kQuestionRecordSize * start);
  const off_t records = CheckedFileSize(fd) / kQuestionRecordSize;
  std::int16_t last =
      records - 1 > MaxQuestion ? MaxQuestion : static_cast<std::int16_t>(records - 1);

  char last_key = 0;  // no key yet
  for (std::int16_t q = start; q <= last; ++q) {
    if (DoorSession.Aborted || last_key == '0') continue;
    QuestionRecord question;
    CheckedReadExact(fd, &question, sizeof question);  // pass q reads record q
    last_key = AskQuestion(q, question);
  }

  CheckedClose(fd);
}
