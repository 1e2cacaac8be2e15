#include "members/personal_info_form.h"

#include <cstdint>

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "members/door_state.h"

namespace {

// Asks one question and stores the typed text, cut to the field's
// capacity. Once the session is winding down (the line limit ran out, or
// the line is gone) the questions left are not asked and their fields keep
// the values they had before the form: the line editor returns at once
// then, and storing its buffer again would copy the interrupted answer
// into every later field. An answer interrupted so with nothing typed
// (also when the line goes while its prompt is written) keeps the field's
// value too; one with something typed is stored.
template <typename Field>
void Ask(const char* prompt, std::int16_t max_length, Field& field) {
  if (DoorSession.Aborted) return;
  WriteLine(prompt);
  WriteText(">");
  // Only what is typed now is this answer: when the line goes while the
  // prompt is written, the line editor returns at once, and the shared
  // buffer must not hand on the answer before.
  InputLine.Assign("");
  ReadLine(InputLine, max_length, false);
  NewLine();
  NewLine();
  if (DoorSession.Aborted && InputLine.Empty()) return;
  field.Assign(InputLine.View());
}

}  // namespace

void PersonalInfoForm() {
  NewLine();
  WriteLine("Time for some info...");
  NewLine();
  NewLine();
  PersonRecord& r = CallerRecord;
  Ask("What is your phone number? (or press enter to not give it out)", 40, r.Phone);
  Ask("What is your weight?       (or press enter to not give it out)", 10, r.Weight);
  Ask("What is your height?       (or press enter to not give it out)", 10, r.Height);
  Ask("What is your hair color?   (or press enter to not give it out)", 10, r.HairColor);
  Ask("What is your eye color?    (or press enter to not give it out)", 10, r.EyeColor);
  Ask("What is your skin color?   (or press enter to not give it out)", 40, r.SkinColor);
  Ask("What is your age/birthdate?(or press enter to not give it out)", 40, r.Age);
  Ask("Please enter a one line description of yourself...", 79, r.Description);
}
