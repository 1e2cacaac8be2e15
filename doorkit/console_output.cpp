/*
 * Funnels output through SendToCaller, which drops it once the line is gone and marks the line
 * when a write fails. Text also passes the Aborted check in WriteText; ClearScreen goes around it.
 */
#include "doorkit/console_output.h"

#include <string>

#include "doorkit/door_session.h"
#include "doorkit/platform.h"
#include "doorkit/screen_clear.h"

namespace {
constexpr std::size_t kMaxText = 80;
}

void SendToCaller(std::string_view bytes) {
  if (DoorSession.LineGone) return;
  if (!CurrentPlatform().WriteBytes(bytes)) MarkLineGone();
}

void WriteText(std::string_view text) {
  // Cutting a string_view copies nothing; the caller's text stays whole.
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  if (DoorSession.Aborted) return;
  SendToCaller(text);
}

void WriteLine(std::string_view text) {
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  std::string line(text);
  line += "\r\n";
  WriteText(line);
}

void NewLine() { WriteText("\r\n"); }

void ClearScreen() {
  SendToCaller(ClearScreenBytes(DoorSession.Clear, DoorSession.AnsiTerminal));
}
