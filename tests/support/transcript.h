// What a caller sees, built from the door's texts, and a scripted session
// run in-process. Every test and benchmark takes the door's texts from here,
// so that changing one text of the door needs the product's line and the
// one line here: among them the menu (its last line ends the menu prompt
// that real-process tests wait for) and "Saving!", the end of a session
// that ended normally.
#pragma once

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_run.h"
#include "members/person_record.h"
#include "tests/support/door_test_support.h"
#include "tests/support/scripted_platform.h"

namespace transcript {

inline std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }
inline const std::string kCrLf = "\r\n";

inline const char* const kFormPrompts[8] = {
    "What is your phone number? (or press enter to not give it out)",
    "What is your weight?       (or press enter to not give it out)",
    "What is your height?       (or press enter to not give it out)",
    "What is your hair color?   (or press enter to not give it out)",
    "What is your eye color?    (or press enter to not give it out)",
    "What is your skin color?   (or press enter to not give it out)",
    "What is your age/birthdate?(or press enter to not give it out)",
    "Please enter a one line description of yourself...",
};

inline const char* const kMenuLines[] = {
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

// The greeting up to the account search.
inline std::string Banner() {
  return kCrLf + kCrLf + Line("Welcome to the Pairloom v1.50!!!") +
         Line("Written by the Pairloom team; release of 10/30/91.") + kCrLf + kCrLf +
         Line("Searching for your account...");
}

inline std::string Found() { return Line("FOUND!") + kCrLf; }

inline std::string FormHeading() { return kCrLf + Line("Time for some info...") + kCrLf + kCrLf; }

// The personal-info form with the echo of each of the eight answers.
inline std::string Form(const std::vector<std::string>& echoes) {
  std::string out = FormHeading();
  for (std::size_t i = 0; i < 8; ++i) {
    out += Line(kFormPrompts[i]) + ">" + (i < echoes.size() ? echoes[i] : "") + kCrLf + kCrLf;
  }
  return out;
}

// The greeting of a new client, before the form.
inline std::string NewClient() { return kCrLf + kCrLf + Line("Welcome, new client!!!") + kCrLf; }

// Registration of a new client: greeting, form, and the Enter prompt with
// the echo of what was typed there.
inline std::string Registration(const std::vector<std::string>& echoes,
                                std::string_view enter_echo = "") {
  return NewClient() + Form(echoes) + Line("Don't forget to fill out the questionnaire!") + kCrLf +
         Line("Press [ENTER] to continue...") + std::string(enter_echo);
}

// Registration as far as a session that wound down in the form shows it:
// the greeting, then the form's questions with the echo of each answer,
// the last of them cut off where the line ended (nothing follows it).
inline std::string RegistrationCutShort(const std::vector<std::string>& echoes) {
  std::string out = NewClient() + FormHeading();
  for (std::size_t i = 0; i < echoes.size(); ++i) {
    if (i > 0) out += kCrLf + kCrLf;
    out += Line(kFormPrompts[i]) + ">" + echoes[i];
  }
  return out;
}

// The new-mail screen showing these screen lines of the mailbox.
inline std::string MailScreen(const std::vector<std::string>& shown = {}) {
  std::string out = kCrLf + Line("Messages received since your last visit:") + kCrLf;
  for (const std::string& line : shown) out += Line(line);
  out += kCrLf + "[PAUSE]";
  for (int i = 0; i < 7; ++i) out += "\b \b";
  return out + kCrLf;
}

// The end of the main menu up to the key: its last line, a blank line and
// the ">" prompt. A test that runs the real door waits for this.
inline std::string MenuPrompt() {
  return Line(kMenuLines[std::size(kMenuLines) - 1]) + kCrLf + ">";
}

// The main menu after its form feed, with the echo of the key chosen.
inline std::string Menu(char echo) {
  std::string out = "\f";
  for (const char* line : kMenuLines) out += Line(line);
  return out + kCrLf + ">" + std::string(1, echo) + kCrLf;
}

// The last words of a session that ended normally (Quit): the record is
// saved after them. A session that winds down shows nothing of it.
inline std::string Saving() { return kCrLf + Line("Saving!"); }

// The profile screen of a record, as ShowProfile shows it, up to the mail
// offer (without the answer to it).
inline std::string ProfileScreen(int record_no, const PersonRecord& r, int score, bool offer) {
  std::string out = kCrLf + kCrLf + Line("Selection " + std::to_string(record_no) + ":");
  out += Line("  Name:         " + r.Name.Text());
  out += Line("  Phone number: " + r.Phone.Text());
  out += Line("  Age:          " + r.Age.Text());
  out += Line("  Hair color:   " + r.HairColor.Text());
  out += Line("  Eye color:    " + r.EyeColor.Text());
  out += Line("  Skin color:   " + r.SkinColor.Text());
  out += Line("  Height:       " + r.Height.Text());
  out += Line("  Weight:       " + r.Weight.Text());
  out += Line("  Gender:       " + std::string(1, r.Gender));
  out += Line("  Score:        " + std::to_string(score) + "%");
  out += kCrLf + Line("Description:") + Line(r.Description.Text()) + kCrLf;
  if (offer) {
    out += ("Would you like to send \"" + r.Name.Text() + "\" a message? (y/n):").substr(0, 80);
  }
  return out;
}

// The message composer: its instructions, the echo of every typed line
// with its line end, and "Message sent..." unless the session was aborted.
inline std::string Composer(const std::vector<std::string>& echoes, bool sent = true) {
  std::string out = kCrLf + Line("Max length: 5 lines, 60 characters each.") +
                    Line("Press [ENTER] on it's own line to end.") + Line("Begin message here:") +
                    Line("[" + std::string(58, '-') + "]");
  for (const std::string& echo : echoes) out += echo + kCrLf;
  if (sent) out += kCrLf + Line("Message sent...");
  return out;
}

// A mailbox block as the file holds it.
inline std::string MailBlock(std::string_view sender, const std::vector<std::string>& body) {
  const std::string hyphens(79, '-');
  std::string out = Line(hyphens) + Line("Message from " + std::string(sender));
  for (const std::string& line : body) out += Line("          " + line);
  return out + Line(hyphens);
}

}  // namespace transcript

// Keys typed the way a caller types them: each one only once the door
// waits for it, so none of them is waiting while a text file is shown.
inline ScriptedPlatform& Type(ScriptedPlatform& caller, std::string_view keys) {
  for (char key : keys) caller.AfterOutput(std::string::npos).Keys(std::string(1, key));
  return caller;
}

// Writes the parameter file "door.sys" into the current folder.
inline void WriteParameterFile(const ParameterFields& fields = {}) {
  const std::string text = ParameterFileText(fields);
  std::FILE* out = std::fopen("door.sys", "wb");
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

// Runs a whole session of the door in-process for the scripted caller,
// with "door.sys" written from `fields`; the bytes the caller received.
inline std::string RunSession(ScriptedPlatform& caller, const ParameterFields& fields = {}) {
  WriteParameterFile(fields);
  ResetDoorKit(caller);
  const int code = RunDoor({"door.sys"});
  if (code != 0) return "<exit code " + std::to_string(code) + ">";
  return caller.Output();
}
