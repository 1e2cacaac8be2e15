#include "matching/question_record.h"
