// pairquery's questionnaire text. Beyond running clean, text that compiles
// must come back from its dump as the same questions, unless the dump
// warns that it cannot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "query/question_text.h"

namespace {

bool SameQuestions(const pairquery::ParsedQuestions& a, const pairquery::ParsedQuestions& b) {
  if (a.questions.size() != b.questions.size()) return false;
  for (std::size_t i = 0; i < a.questions.size(); ++i) {
    if (a.questions[i].QuestionText.View() != b.questions[i].QuestionText.View()) return false;
    for (int k = 0; k < 4; ++k) {
      if (a.questions[i].Choices[k].View() != b.questions[i].Choices[k].View()) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pairquery::ParsedQuestions parsed = pairquery::ParseQuestionText(text);
  for (const auto& message : parsed.errors) (void)pairquery::FormatMessage("in.txt", message);
  if (!parsed.Ok() || !pairquery::FindUnprintableLines(parsed.questions).empty()) return 0;
  const pairquery::ParsedQuestions again =
      pairquery::ParseQuestionText(pairquery::FormatQuestionText(parsed.questions));
  if (!again.Ok() || !SameQuestions(parsed, again)) std::abort();
  return 0;
}
