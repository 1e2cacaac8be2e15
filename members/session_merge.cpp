/*
 * Merges by starting from the stored record and overlaying single fields, so whatever this session
 * left alone keeps what the other session saved. It works on the three records only and touches no
 * file.
 */
#include "members/session_merge.h"

namespace {

template <std::size_t N>
void TakeChanged(const CountedString<N>& as_read, const CountedString<N>& mine,
                 CountedString<N>& out) {
  if (mine.View() != as_read.View()) out = mine;
}

bool ValidAnswer(std::uint8_t answer) { return answer >= 1 && answer <= 4; }

}  // namespace

PersonRecord MergeSessionChanges(const PersonRecord& as_read, const PersonRecord& stored,
                                 const PersonRecord& mine) {
  PersonRecord out = stored;
  TakeChanged(as_read.Name, mine.Name, out.Name);
  TakeChanged(as_read.Phone, mine.Phone, out.Phone);
  TakeChanged(as_read.SkinColor, mine.SkinColor, out.SkinColor);
  TakeChanged(as_read.Height, mine.Height, out.Height);
  TakeChanged(as_read.Weight, mine.Weight, out.Weight);
  TakeChanged(as_read.HairColor, mine.HairColor, out.HairColor);
  TakeChanged(as_read.EyeColor, mine.EyeColor, out.EyeColor);
  TakeChanged(as_read.Age, mine.Age, out.Age);
  if (mine.Gender != as_read.Gender) out.Gender = mine.Gender;
  TakeChanged(as_read.Description, mine.Description, out.Description);
  for (int i = 1; i <= kAnswerCount; ++i) {
    // The start value is normalised the way the session normalised its own copy. If 7 was read,
    // before is 0: a session still holding 0 leaves the stored answer alone, while one holding 3
    // writes 3.
    const std::uint8_t before = ValidAnswer(as_read.Answer(i)) ? as_read.Answer(i) : 0;
    if (mine.Answer(i) != before) out.Answer(i) = mine.Answer(i);
  }
  if (mine.Reserved != as_read.Reserved) out.Reserved = mine.Reserved;
  return out;
}
