// key_probe: reads keys through the door kit and answers each with its
// code on a line of its own ("97" CR LF for a). After "w" it also tells
// whether another key is waiting ("waiting" or "none"). "q" ends the
// program normally, "e" with the run-time error report for error 5; it
// also ends when the caller's line is gone.
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/run_error.h"

int main() {
  WriteLine("ready");
  for (;;) {
    char key = 0;
    ReadKey(key);
    if (DoorSession.LineGone) return 0;
    WriteLine(IntToText(static_cast<unsigned char>(key)));
    if (key == 'w') WriteLine(NoKeyWaiting() ? "none" : "waiting");
    if (key == 'q') return 0;
    if (key == 'e') RunError(kAccessDenied);
  }
}
