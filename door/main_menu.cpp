/*
 * Runs the caller's menu loop: each round checks the time limit, redraws the menu, reads one key
 * and calls the matching screen. The loop hands control back once the session is aborted or Quit
 * is chosen.
 */
#include "door/main_menu.h"

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/time_limits.h"
#include "mail/client_viewer.h"
#include "mail/mailbox.h"
#include "mail/message_composer.h"
#include "matching/match_list.h"
#include "matching/questionnaire.h"
#include "members/door_state.h"
#include "members/personal_info_form.h"
#include "members/profile_display.h"

bool QuitRequested = false;

namespace {

constexpr const char* kMenuLines[] = {
    "MAIN MENU:",
    "~~~~~~~~~~",
    " 0/Q> Quit.",
    " 1/A> Fill out questionnaire.",
    " 2/F> View compatable females.",
    " 3/M> View compatable males.",
    " 4/R> Re-enter your personal info.",
    " 5/V> View your personal info.",
    " 6/U> Client-Viewer.",
    " 7/E> Re-read your E-mail.",
};

// Holds both keys of each entry, digit and letter. A new entry needs its keys here and a matching
// Chose test in MainMenu.
constexpr const char* kMenuKeys = "01234567QAFMVURE";

bool Chose(char choice, char digit, char letter) { return choice == digit || choice == letter; }

}  // namespace

void MainMenu() {
  for (;;) {
    CheckTimeLimit();
    ClearScreen();
    for (const char* line : kMenuLines) WriteLine(line);
    NewLine();
    WriteText(">");
    char MenuChoice = 0;
    ReadHotkey(MenuChoice, kMenuKeys);

    if (Chose(MenuChoice, '0', 'Q')) QuitRequested = true;
    if (Chose(MenuChoice, '1', 'A')) Questionnaire();
    if (Chose(MenuChoice, '2', 'F')) ViewCompatible('F');
    if (Chose(MenuChoice, '3', 'M')) ViewCompatible('M');
    if (Chose(MenuChoice, '4', 'R')) PersonalInfoForm();
    if (Chose(MenuChoice, '5', 'V') && ShowProfile(CallerRecordNo, true)) {
      ComposeMessage(CallerRecordNo);
    }
    if (Chose(MenuChoice, '6', 'U')) ClientViewer();
    if (Chose(MenuChoice, '7', 'E')) ShowNewMail();

    // Tested only after the chosen screen has returned, so a session aborted inside it ends here
    // too. QuitRequested is not cleared here; RunDoor does that before the menu.
    if (DoorSession.Aborted || QuitRequested) return;
  }
}
