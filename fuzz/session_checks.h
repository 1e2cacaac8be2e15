// The properties every fuzzed session is held to, checked after it (and a
// few at the moment they could break, through the platform's hooks). A
// property that does not hold ends the fuzz run: the message names the
// property and what broke it, then the process aborts, so that libFuzzer
// keeps the input. Tests replaying inputs install a handler of their own.
//
//   mailboxes      every mailbox is unchanged, or its text before the first
//                  Ctrl-Z followed by whole blocks from the caller, each body
//                  line one the caller typed after the composer's prompt;
//                  after a normal end that showed the caller's own, it keeps
//                  only a tail of what it held (what the display did not
//                  show) and blocks that arrived later
//   league         the queue of messages to other boards keeps its whole
//                  records and gains whole ones: from the caller, to a
//                  member of league.dat, each line one the caller typed
//   member file    the header and every record but the caller's byte-equal
//                  to before; the size unchanged, or one record longer after
//                  a registration whose record holds the caller's name; a
//                  caller's record that changed holds answers 0 to 4
//   ends           a session target ends with status 0 unless a steered
//                  fault failed a call; a non-zero status is a documented
//                  run-time error whose report line was the last write; an
//                  end before the session is one of its two messages
//   faults         after a run-time error from one failed call, the file
//                  of that call holds what it held before that operation
//   time           the main menu is never shown once the time limit has
//                  passed on the unwrapped clock; at most two key reads after
//                  "Time expired."
// The properties of the files (mailboxes, league, member file, faults, the
// files a session may change) hold against one failed call: after a
// run-time error that two or more steered faults preceded they are not
// checked, since the second may strike the putting back of the first.
//
//   hygiene        no descriptor or lock left after a normal end, no real
//                  descriptor opened (or closed) by a session, no key read
//                  while a file lock is held, no file changed or created but
//                  the member file, mailboxes, the league's queue and the
//                  log, every byte sent one the rules can produce (32 to
//                  126, CR, LF, form feed, backspace; the ANSI clear when a
//                  settings file is there to ask for it; any byte of a text
//                  the files give the door to show)
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class FuzzPlatform;
class MemoryFileSystem;
class SteeredFaults;

// Called when a property does not hold; by default prints and aborts.
using PropertyHandler = std::function<void(std::string_view property, const std::string& detail)>;
void SetPropertyHandler(PropertyHandler handler);  // empty: the default again
void PropertyFailed(std::string_view property, const std::string& detail);

enum class SessionTarget {
  kSession,  // the board's files are sound: only a steered fault may end it early
  kFile,     // one of the board's files is the fuzzer's
};

// What the checks look at.
struct SessionRecord {
  SessionTarget target;
  std::map<std::string, std::string> before;  // the files as the session found them
  const MemoryFileSystem* files;
  const FuzzPlatform* platform;
  const SteeredFaults* faults;
};

// The checks made at the moment of a write or a key read.
void CheckWrite(const SessionRecord& session, std::string_view bytes);
void CheckRead(const SessionRecord& session);
// The checks made after the session.
void CheckSession(const SessionRecord& session);

// The lines the caller typed after each of the composer's prompts, as the
// echo shows them (erasures applied).
std::vector<std::string> TypedMessageLines(std::string_view sent);
// Those of them that the keys the caller typed after their prompt make (the
// echo is the door's: a line it shows was typed only when its characters
// are, in order, among the keys read after the prompt). The mailboxes and
// the league's queue take their lines from these.
std::vector<std::string> KeyedMessageLines(std::string_view sent, const FuzzPlatform& platform);
