// One record of the question file "query.dat": a question and its four
// choices, 405 bytes. Record 0 of the file is no question; record n is
// question number n.
#pragma once

#include <cstddef>

#include "doorkit/counted_string.h"
#include "members/person_record.h"  // MaxQuestion

inline constexpr const char* kQuestionFileName = "query.dat";

struct QuestionRecord {
  CountedString<80> QuestionText;
  CountedString<80> Choices[4];  // choice k (1..4) is Choices[k - 1]
};

static_assert(sizeof(QuestionRecord) == 405);
static_assert(offsetof(QuestionRecord, QuestionText) == 0);
static_assert(offsetof(QuestionRecord, Choices) == 81);
