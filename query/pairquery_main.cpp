// pairquery: compiles a questionnaire text into the question file of the
// door, and prints a question file back as text. See question_text.h for
// the text format.
#include <cstdio>
#include <string>
#include <vector>

#include "query/question_text.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return pairquery::RunPairquery(args, stdout, stderr);
}
