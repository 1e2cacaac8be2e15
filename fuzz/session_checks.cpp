/*
 * Compares the files a session found with those it left, and the bytes it sent with what the door
 * may send, and reports each mismatch through PropertyFailed. CheckWrite and CheckRead run while
 * the session is going, CheckSession once it has ended. CheckSession finds the caller's record in
 * the old member file, collects the message lines the caller typed, and then judges each file by
 * its name, with those lines as the evidence for new mail. The caller's name, the log path and the
 * time limit come from the global DoorSession, so the checks must run before that is reset for
 * another session. PropertyFailed returns when a handler is installed, so code after a report has
 * to cope with the broken state or leave.
 */
#include "fuzz/session_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "doorkit/door_session.h"
#include "doorkit/run_error.h"
#include "doorkit/screen_clear.h"
#include "doorkit/settings_file.h"
#include "doorkit/text_lines.h"
#include "fuzz/fuzz_platform.h"
#include "fuzz/memory_file_system.h"
#include "fuzz/steered_faults.h"
#include "mail/outgoing_mail.h"
#include "matching/question_record.h"
#include "members/person_record.h"
#include "members/remote_member.h"
#include "tests/support/transcript.h"

namespace {

PropertyHandler& Handler() {
  // A local static is built on first use, so a handler can be set even from another file's static
  // initialiser. It starts empty, which PropertyFailed takes as the default.
  static PropertyHandler handler;
  return handler;
}

using Files = std::map<std::string, std::string>;

const std::string kHyphens(79, '-');
const std::string kRuler = "[" + std::string(58, '-') + "]\r\n";
constexpr std::string_view kMailHeading = "Messages received since your last visit:\r\n";
// The end of the main menu up to the key, and its first line.
const std::string kMenuEnd = transcript::MenuPrompt();
// CheckWrite compares this with a whole write, so it recognises the menu only while the door sends
// that first line as a write of its own.
const std::string kMenuFirstLine = transcript::Line(transcript::kMenuLines[0]);
constexpr std::string_view kNotFound = "\r\nFile not found.\r\n";
constexpr std::string_view kMemberFile = "people.dat";
constexpr std::string_view kQuestionFile = "query.dat";
constexpr int kDocumentedErrors[] = {2, 3, 4, 5, 100, 101, 103, 106};

// Makes bytes printable for a report. The backslash is escaped too, as \x5c, so a shown \x1b is an
// escaped byte and not four characters of the text. The cut at 200 counts input bytes; the result
// can be up to four times as long, plus the dots.
std::string Shown(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes.substr(0, 200)) {
    if (c >= 32 && c < 127 && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    }
  }
  if (bytes.size() > 200) text += "...";
  return text;
}

// The pointer leads into the map, so it holds only while that entry stays. Null means no such
// file, which the checks treat differently from an empty one.
const std::string* Find(const Files& files, const std::string& name) {
  const auto it = files.find(name);
  return it == files.end() ? nullptr : &it->second;
}

bool IsMailboxName(const std::string& name) {
  // Nine is the shortest name: "dlog", one digit, ".dat". Testing the size first also keeps the
  // two fixed ends from overlapping.
  if (name.size() < 9 || !name.starts_with("dlog") || !name.ends_with(".dat")) return false;
  for (std::size_t i = 4; i + 4 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  // No leading zeros, so a number has one name only: dlog0.dat and dlog12.dat pass, dlog012.dat
  // does not.
  return name[4] != '0' || name.size() == 9;
}

// The session opened: the drop file named a caller.
bool SessionOpened() { return !DoorSession.DoorInfo.UserName.Empty(); }

std::string LogName() {
  std::string name;
  bool folder = false;
  // The empty result stands for no log in the folder. It equals no real file name, so CheckSession
  // then exempts nothing.
  if (DoorSession.LogPath.Empty() ||
      !MemoryFileSystem::NameInFolder(DoorSession.LogPath.Text(), name, folder) || folder) {
    return "";
  }
  return name;
}

// --- the member file -------------------------------------------------------

struct CallerSlot {
  long number = 0;         // the caller's record number; 0 for none
  bool registers = false;  // the lookup finds no record of that name
};

// Foretells from the old file which record the session may touch. With three whole records and no
// match in 1 or 2, the caller registers as number 3, just past the end. With an empty file, or one
// already at kMaxRecords, the number stays 0 and no record may change.
CallerSlot FindCallerSlot(const std::string& people) {
  CallerSlot slot;
  const long count = static_cast<long>(people.size() / kPersonRecordSize);
  const std::string_view name = DoorSession.DoorInfo.UserName.View();
  // Starts at 1 because record 0 is the header. The first match wins if a name occurs twice.
  for (long i = 1; i < count && i < kMaxRecords; ++i) {
    PersonRecord record;
    std::memcpy(&record, people.data() + i * kPersonRecordSize, kPersonRecordSize);
    if (HasName(record, name)) {
      slot.number = i;
      return slot;
    }
  }
  if (count > 0 && count < kMaxRecords) {
    slot.number = count;
    slot.registers = true;
  }
  return slot;
}

void CheckMemberFile(const std::string& before, const std::string* after_file, CallerSlot slot) {
  const std::string after = after_file == nullptr ? std::string() : *after_file;
  if (after_file == nullptr) {
    PropertyFailed("member file", "people.dat is gone");
    return;
  }
  const std::size_t record = kPersonRecordSize;
  // Rounds down before adding one, so a cut-off last record is filled up rather than followed: a
  // file of 2.5 records may become 3, not 3.5. FindCallerSlot counts the same way and gives number
  // 2, which is where that half record starts.
  const std::size_t longer = (before.size() / record + 1) * record;
  // Growth is allowed only for a registration. Leaving here on a wrong size spares a report for
  // each record that follows.
  if (after.size() != before.size() && !(slot.registers && after.size() == longer)) {
    PropertyFailed("member file", "size " + std::to_string(before.size()) + " became " +
                                      std::to_string(after.size()));
    return;
  }
  const std::size_t caller_at = static_cast<std::size_t>(slot.number) * record;
  for (std::size_t at = 0; at < after.size(); at += record) {
    const std::size_t n = std::min(record, after.size() - at);
    const std::string_view now(after.data() + at, n);
    // For an appended record there is no old text and the view is empty; the test also keeps
    // substr from throwing on a position past the end.
    const std::string_view was =
        at < before.size() ? std::string_view(before).substr(at, n) : std::string_view();
    // With number 0, caller_at is 0 as well, so without the first test the header would pass for
    // the caller's record.
    if (slot.number > 0 && at == caller_at) {
      // An unchanged record is accepted unread: answers above 4 that were in the file before the
      // session are not the session's doing.
      if (now == was) continue;
      if (n != record) {
        PropertyFailed("member file", "the caller's record is cut short");
        continue;
      }
      PersonRecord r;
      std::memcpy(&r, now.data(), record);
      if (!HasName(r, DoorSession.DoorInfo.UserName.View())) {
        PropertyFailed("member file", "the caller's record (" + std::to_string(slot.number) +
                                          ") holds the name \"" + Shown(r.Name.View()) + "\"");
      }
      for (int q = 1; q <= kAnswerCount; ++q) {
        if (r.Answer(q) > 4) {
          PropertyFailed("member file", "the caller's answer " + std::to_string(q) + " is " +
                                            std::to_string(r.Answer(q)));
        }
      }
      continue;
    }
    if (now != was) {
      PropertyFailed("member file", "record " + std::to_string(at / record) + " changed (caller " +
                                        std::to_string(slot.number) + ")");
    }
  }
}

// --- mailboxes -------------------------------------------------------------

// Splits `text` into lines ended by CR LF; false when it does not end so.
bool SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  // The views point into the caller's buffer, which must outlive them. Empty text gives no lines
  // and true, so a mailbox with nothing added counts as zero whole blocks.
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return true;
}

// Whole blocks from the caller; the reason when not.
std::string BlocksProblem(std::string_view text, const std::set<std::string>& typed) {
  // A block is a hyphen line, the sender line, up to five body lines and a closing hyphen line.
  // With two body lines, i goes from 0 to 2 past the head, to 4 over the body and to 5 past the
  // close. The next block needs an opening line of its own, so two neighbours have two hyphen
  // lines between them.
  std::vector<std::string_view> lines;
  if (!SplitLines(text, lines)) return "a line without CR LF";
  const std::string from = "Message from " + DoorSession.DoorInfo.UserName.Text();
  std::size_t i = 0;
  while (i < lines.size()) {
    if (lines[i] != kHyphens) return "no opening line at \"" + Shown(lines[i]) + "\"";
    if (i + 1 >= lines.size() || lines[i + 1] != from) return "no sender line \"" + from + "\"";
    i += 2;
    int body = 0;
    while (i < lines.size() && lines[i] != kHyphens) {
      const std::string_view line = lines[i];
      if (++body > 5) return "more than five lines";
      // Ten spaces of indent and 1 to 60 typed characters give 11 to 70. A body line can therefore
      // never be mistaken for the closing line of 79 hyphens.
      if (line.size() < 11 || line.size() > 70 || !line.starts_with(std::string(10, ' '))) {
        return "a body line \"" + Shown(line) + "\"";
      }
      // Read as unsigned char, so bytes from 128 up count as above 126 and are not negative.
      for (unsigned char c : line) {
        if (c < 32 || c > 126) return "a body line with the byte " + std::to_string(c);
      }
      // The indent is taken off first, since the set holds the lines as they were typed.
      if (typed.count(std::string(line.substr(10))) == 0) {
        return "a body line the caller never typed: \"" + Shown(line.substr(10)) + "\"";
      }
      ++i;
    }
    if (i >= lines.size()) return "a block without its closing line";
    ++i;
  }
  return "";
}

void CheckMailbox(const std::string& name, const std::string* before, const std::string* after,
                  bool own, bool own_shown, const std::set<std::string>& typed) {
  // A mailbox may be emptied but not removed, the caller's own included. One that is in neither
  // set of files passes.
  if (after == nullptr) {
    if (before != nullptr) PropertyFailed("mailboxes", name + " is gone");
    return;
  }
  if (own && own_shown) {
    // The end of the session removes what the last display showed (whole
    // blocks, or all of it), from the front: what stays is a tail of the
    // text the mailbox held, from the start of a line, and blocks from the
    // caller that arrived later.
    const std::string_view kept = before == nullptr ? std::string_view() : TextBeforeCtrlZ(*before);
    std::string problem = BlocksProblem(*after, typed);
    // Tries the old text from each line start until the rest parses as blocks. With kept
    // "a\r\nb\r\n", at takes 0 and 3 and stops at 6; a file left as "b\r\n" fits at 3 with nothing
    // after it. A tail that fits but is followed by something else does not end the search, as a
    // shorter one may still fit.
    for (std::size_t at = 0; !problem.empty() && at < kept.size();) {
      const std::string_view tail = kept.substr(at);
      if (std::string_view(*after).starts_with(tail)) {
        problem = BlocksProblem(std::string_view(*after).substr(tail.size()), typed);
      }
      const std::size_t cr = kept.find('\r', at);
      if (cr == std::string_view::npos) break;
      // A lone CR ends a line here too, so the step is 2 for CR LF and 1 otherwise.
      at = cr + (kept.substr(cr, 2) == "\r\n" ? 2 : 1);
    }
    if (!problem.empty()) {
      PropertyFailed("mailboxes",
                     "the caller's " + name +
                         " is no tail of what it held followed by new blocks: " + problem);
    }
    return;
  }
  // Must come before the Ctrl-Z cut: an untouched file may have bytes from Ctrl-Z on, which would
  // fail as blocks below.
  if (before != nullptr && *after == *before) return;
  const std::string_view kept = before == nullptr ? std::string_view() : TextBeforeCtrlZ(*before);
  std::string problem;
  if (std::string_view(*after).starts_with(kept)) {
    problem = BlocksProblem(std::string_view(*after).substr(kept.size()), typed);
  } else {
    problem = "its text before the first Ctrl-Z changed";
  }
  // The caller's own may also have been emptied (at registration, or of
  // what was shown) before blocks were added.
  if (!problem.empty() && own && BlocksProblem(*after, typed).empty()) problem.clear();
  if (!problem.empty()) PropertyFailed("mailboxes", name + ": " + problem);
}

// --- the league's queue of outgoing messages ------------------------------

void CheckOutgoing(const std::string* before, const std::string* after, const std::string* league,
                   const std::set<std::string>& typed) {
  const std::string was = before == nullptr ? "" : *before;
  if (after == nullptr) {
    if (before != nullptr) PropertyFailed("league", "league-out.dat is gone");
    return;
  }
  // Integer division drops a cut-off last record: if a record had 100 bytes, an old queue of 250
  // would have to keep its first 200.
  const std::size_t kept = was.size() / kOutgoingMessageSize * kOutgoingMessageSize;
  // The size test stands before the subtraction because the sizes are unsigned: a shorter file
  // would otherwise wrap round to a huge remainder.
  if (after->compare(0, kept, was, 0, kept) != 0 || after->size() < kept ||
      (after->size() - kept) % kOutgoingMessageSize != 0) {
    PropertyFailed("league", "league-out.dat is not its whole records followed by whole records");
    return;
  }
  for (std::size_t at = kept; at < after->size(); at += kOutgoingMessageSize) {
    OutgoingMessage m;
    std::memcpy(&m, after->data() + at, sizeof m);
    const std::string where = "league-out.dat record " + std::to_string(at / kOutgoingMessageSize);
    if (std::string_view(m.Magic, 4) != kOutgoingMagic)
      PropertyFailed("league", where + ": no magic");
    if (m.FromName.View() != DoorSession.DoorInfo.UserName.View()) {
      PropertyFailed("league", where + ": from \"" + Shown(m.FromName.View()) + "\"");
    }
    if (m.LineCount > kMaxMessageLines) PropertyFailed("league", where + ": too many lines");
    // LineCount is read from the file, so the second bound keeps the index inside Lines even after
    // a wrong count was reported above.
    for (int i = 0; i < m.LineCount && i < kMaxMessageLines; ++i) {
      if (m.Lines[i].Length < 1 || m.Lines[i].Length > 60 || typed.count(m.Lines[i].Text()) == 0) {
        PropertyFailed("league", where + ": a line the caller never typed: \"" +
                                     Shown(m.Lines[i].View()) + "\"");
      }
    }
    // Name and all four numbers must agree within one league record; a name from one and a number
    // from another do not make an addressee. With no league file the answer stays false and each
    // new message is reported.
    bool addressee = false;
    for (std::size_t r = 0; league != nullptr && r + kRemoteMemberRecordSize <= league->size();
         r += kRemoteMemberRecordSize) {
      RemoteMemberRecord to;
      std::memcpy(&to, league->data() + r, sizeof to);
      addressee =
          addressee ||
          (to.Person.Name.View() == m.ToName.View() && std::memcmp(to.RemoteNo, m.ToNo, 2) == 0 &&
           std::memcmp(to.Zone, m.Zone, 2) == 0 && std::memcmp(to.Net, m.Net, 2) == 0 &&
           std::memcmp(to.Node, m.Node, 2) == 0);
    }
    if (!addressee) PropertyFailed("league", where + ": to nobody of league.dat");
  }
}

// --- output ----------------------------------------------------------------

void AddText(std::set<unsigned char>& bytes, std::string_view text) {
  for (unsigned char c : text) bytes.insert(c);
}

// Bytes outside the console's own that the files give the door to show:
// the texts of member and question records, and every byte of the text
// files.
std::set<unsigned char> BytesFromFiles(const Files& files) {
  // Record files give only their text fields and the gender. Adding their raw bytes would let the
  // numbers in them excuse almost any stray output byte.
  std::set<unsigned char> bytes;
  for (const auto& [name, content] : files) {
    if (name == kMemberFile) {
      for (std::size_t at = 0; at + kPersonRecordSize <= content.size(); at += kPersonRecordSize) {
        PersonRecord r;
        std::memcpy(&r, content.data() + at, kPersonRecordSize);
        for (auto text :
             {r.Name.View(), r.Phone.View(), r.SkinColor.View(), r.Height.View(), r.Weight.View(),
              r.HairColor.View(), r.EyeColor.View(), r.Age.View(), r.Description.View()}) {
          AddText(bytes, text);
        }
        bytes.insert(static_cast<unsigned char>(r.Gender));
      }
    } else if (name == kRemoteMemberFileName) {
      for (std::size_t at = 0; at + kRemoteMemberRecordSize <= content.size();
           at += kRemoteMemberRecordSize) {
        RemoteMemberRecord r;
        std::memcpy(&r, content.data() + at, kRemoteMemberRecordSize);
        const PersonRecord& p = r.Person;
        for (auto text : {p.Name.View(), p.Phone.View(), p.SkinColor.View(), p.Height.View(),
                          p.Weight.View(), p.HairColor.View(), p.EyeColor.View(), p.Age.View(),
                          p.Description.View(), r.BoardName.View()}) {
          AddText(bytes, text);
        }
        bytes.insert(static_cast<unsigned char>(p.Gender));
      }
    } else if (name == kQuestionFile) {
      for (std::size_t at = 0; at + sizeof(QuestionRecord) <= content.size();
           at += sizeof(QuestionRecord)) {
        QuestionRecord q;
        std::memcpy(&q, content.data() + at, sizeof q);
        AddText(bytes, q.QuestionText.View());
        for (const auto& choice : q.Choices) AddText(bytes, choice.View());
      }
    } else {
      AddText(bytes, content);
    }
  }
  return bytes;
}

// Escape is not among these, so the ANSI clear has to be matched as a whole sequence by
// CheckOutputBytes.
bool ConsoleByte(unsigned char c) {
  return (c >= 32 && c <= 126) || c == '\r' || c == '\n' || c == '\f' || c == '\b';
}

void CheckOutputBytes(const SessionRecord& session) {
  const std::string& sent = session.platform->Sent();
  const bool ansi_allowed = session.before.count(kSettingsFileName) != 0;
  std::set<unsigned char> extra;
  bool extra_known = false;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto c = static_cast<unsigned char>(sent[i]);
    if (ConsoleByte(c)) continue;
    // The ANSI clear, which a settings file may ask for in place of the
    // form feed.
    if (ansi_allowed && std::string_view(sent).substr(i).starts_with(kAnsiClear)) {
      // One less than the length, because the loop's own increment takes the last byte.
      i += kAnsiClear.size() - 1;
      continue;
    }
    // The files are walked only when the first byte outside the console's own turns up, and the
    // result serves for the rest of the output.
    if (!extra_known) {
      extra = BytesFromFiles(session.before);
      // A drop file that ends before its gender line gives the gender 26
      // (the end-of-file character), which the profile shows.
      extra.insert(static_cast<unsigned char>(DoorSession.DoorInfo.UserGender));
      extra_known = true;
    }
    if (extra.count(c) != 0) continue;
    // The excerpt begins up to 40 bytes earlier: for offset 100 it covers 60 to 119. Only the
    // first stray byte is reported.
    PropertyFailed("hygiene", "the byte " + std::to_string(c) + " sent at " + std::to_string(i) +
                                  " comes from no rule and no file: \"" +
                                  Shown(std::string_view(sent).substr(i > 40 ? i - 40 : 0, 60)) +
                                  "\"");
    return;
  }
}

// The documented ends before the session: the message and the status.
struct EarlyEnd {
  std::string_view message;
  int status;
};
constexpr EarlyEnd kEarlyEnds[] = {
    {"Parameter file not found.\r\n", 0},
    {"No caller name in the parameter file.\r\n", 0},
    {"The parameter file is not a text file.\r\n", 1},
};

void CheckEnd(const SessionRecord& session) {
  const FuzzPlatform& platform = *session.platform;
  const int status = platform.Status();
  if (!platform.Ended()) return;  // RunDoor returned: status 0
  if (!SessionOpened()) {
    // Message and status must match as a pair. This return comes before the list of documented
    // errors, which does not contain the status 1 of the third entry. An unmatched non-zero status
    // goes on to the run-time error tests below.
    for (const EarlyEnd& end : kEarlyEnds) {
      if (platform.LastWrite() == end.message && status == end.status) return;
    }
    if (status == 0) {
      PropertyFailed("ends", "an end with status 0 before the session after \"" +
                                 Shown(platform.LastWrite()) + "\"");
      return;
    }
  } else if (status == 0) {
    PropertyFailed("ends", "the program ended with status 0 in the session after \"" +
                               Shown(platform.LastWrite()) + "\"");
    return;
  }
  bool documented = false;
  for (int code : kDocumentedErrors) documented = documented || code == status;
  if (!documented)
    PropertyFailed("ends", "exit status " + std::to_string(status) + " is no documented error");
  if (platform.LastWrite() != RunErrorLine(status)) {
    PropertyFailed("ends", "status " + std::to_string(status) + " but the last write was \"" +
                               Shown(platform.LastWrite()) + "\"");
  }
  if (session.target == SessionTarget::kSession && session.faults->Fired() == 0) {
    PropertyFailed("ends", "run-time error " + std::to_string(status) +
                               " in a session on a sound board with no file fault");
  }
  // A second failure may strike the putting back of the first: only a
  // single failed call is held to it.
  const auto& failure = session.faults->LastFailure();
  if (failure && !failure->changes_nothing && session.faults->Fired() == 1) {
    const std::string* now = session.files->Find(failure->name);
    // A file that did not exist before the failed call may be absent or left empty; one that did
    // must hold its old bytes exactly.
    const bool same = failure->existed ? now != nullptr && *now == failure->before
                                       : now == nullptr || now->empty();
    if (!same) {
      PropertyFailed("faults", "after run-time error " + std::to_string(status) +
                                   " from a failed " + failure->call + " of " + failure->name +
                                   " it holds \"" + Shown(now == nullptr ? "" : *now) +
                                   "\", not \"" + Shown(failure->before) + "\"");
    }
  }
}

}  // namespace

void SetPropertyHandler(PropertyHandler handler) { Handler() = std::move(handler); }

// The one way out for all checks. An installed handler returns, so one session can give several
// reports; without one the first report aborts the process.
void PropertyFailed(std::string_view property, const std::string& detail) {
  if (Handler()) {
    Handler()(property, detail);
    return;
  }
  // A string_view need not end in a zero byte, so its length is passed along with the pointer.
  std::fprintf(stderr, "\nfuzz property \"%.*s\" does not hold: %s\n",
               static_cast<int>(property.size()), property.data(), detail.c_str());
  std::abort();
}

namespace {

// Calls `line(text, prompt_end)` for each line the echo shows typed after a
// composer's prompt that ended at `prompt_end` of `sent`.
template <typename Visit>
void ForEachTypedLine(std::string_view sent, Visit line) {
  // Rebuilds lines from the echo. After a ruler, "Hi\b \bo\r\n" grows to "Hi", drops to "H" and is
  // passed on as "Ho". Up to five lines follow one prompt, and all of them get the same
  // prompt_end. The search for the next ruler resumes where the reading stopped.
  for (std::size_t at = sent.find(kRuler); at != std::string_view::npos;
       at = sent.find(kRuler, at)) {
    at += kRuler.size();
    const std::size_t prompt_end = at;
    for (int n = 0; n < 5 && at < sent.size(); ++n) {
      std::string text;
      bool ended = false;
      while (at < sent.size()) {
        if (sent.substr(at, 3) == "\b \b") {
          // An erasure on an empty line is skipped, since pop_back on an empty string is
          // undefined.
          if (!text.empty()) text.pop_back();
          at += 3;
        } else if (sent.substr(at, 2) == "\r\n") {
          at += 2;
          ended = true;
          break;
        } else if (sent[at] >= 32 && sent[at] <= 126) {
          text += sent[at++];
        } else {
          break;
        }
      }
      // A line broken off by other output or by the end of the text is passed on as well, before
      // the break below. A finished line of one character is also passed on, yet it ends the
      // message just as an empty one does.
      if (!text.empty()) line(text, prompt_end);
      if (!ended || text.size() < 2) break;
    }
  }
}

// `text` can be made of `keys` by leaving keys out (the erased ones, the
// control keys).
bool TypedFrom(std::string_view text, std::string_view keys) {
  // Takes the earliest match for each character, which leaves the most keys for the rest. For "Ho"
  // in the keys "Hi\bo", H is found at 0 and o at 3, so it passes; "oH" fails because no H follows
  // the o.
  std::size_t k = 0;
  for (char c : text) {
    k = keys.find(c, k);
    if (k == std::string_view::npos) return false;
    ++k;
  }
  return true;
}

}  // namespace

std::vector<std::string> TypedMessageLines(std::string_view sent) {
  std::vector<std::string> typed;
  ForEachTypedLine(sent, [&](const std::string& text, std::size_t) { typed.push_back(text); });
  return typed;
}

std::vector<std::string> KeyedMessageLines(std::string_view sent, const FuzzPlatform& platform) {
  std::vector<std::string> keyed;
  ForEachTypedLine(sent, [&](const std::string& text, std::size_t prompt_end) {
    // The keys are not split by line, so each line is tested against the same run of keys. That
    // allows a little too much for later lines but never refuses one that was really typed.
    if (TypedFrom(text, platform.KeysReadAfter(prompt_end))) keyed.push_back(text);
  });
  return keyed;
}

void CheckWrite(const SessionRecord& session, std::string_view bytes) {
  if (bytes != kMenuFirstLine) return;
  const double limit = DoorSession.DoorInfo.TimeLimit;
  const double used = session.platform->Elapsed();
  // The small allowance absorbs clock rounding: with a limit of 300 seconds, 300.004 passes and
  // 300.006 is reported.
  if (used > limit + 0.005) {
    PropertyFailed("time", "the main menu is shown " + std::to_string(used) +
                               " s into a session of " + std::to_string(limit) + " s");
  }
}

void CheckRead(const SessionRecord& session) {
  if (session.files->LocksHeld() > 0 || session.platform->HoldingLock()) {
    PropertyFailed("hygiene", "a key is read while a file lock is held");
  }
  if (session.platform->ReadsAfterTimeExpired() >= 2) {
    PropertyFailed("time", "more than two key reads after \"Time expired.\"");
  }
}

void CheckSession(const SessionRecord& session) {
  const FuzzPlatform& platform = *session.platform;
  const Files& before = session.before;
  const Files& after = session.files->AllFiles();
  CheckEnd(session);
  CheckOutputBytes(session);

  // Ended is false when RunDoor returned by itself. After an explicit end, open descriptors and
  // locks are not counted against the session.
  const bool normal_end = !platform.Ended();
  if (normal_end && (session.files->OpenDescriptors() != 0 || session.files->LocksHeld() != 0)) {
    PropertyFailed("hygiene", std::to_string(session.files->OpenDescriptors()) +
                                  " descriptors and " + std::to_string(session.files->LocksHeld()) +
                                  " locks left after a normal end");
  }

  // Without a caller name there is no record, mailbox or log to exempt, so the files must be
  // identical as a whole.
  if (!SessionOpened()) {
    if (after != before) PropertyFailed("hygiene", "files changed before the session opened");
    return;
  }
  // A run-time error after two failed calls: the second may have struck
  // the putting back of the first (a failed cut after a failed write), and
  // the door promises whole files against one failure, not two.
  if (platform.Status() != 0 && session.faults->Fired() >= 2) return;
  const std::string log = LogName();
  const std::string* people = Find(before, std::string(kMemberFile));
  // Looked up in the old file, because a registration would already have put the name into the new
  // one. Without an old member file the number is 0, and a people.dat that appears is reported in
  // the last loop as created.
  const CallerSlot slot = people == nullptr ? CallerSlot{} : FindCallerSlot(*people);
  // If the log path names people.dat itself, log lines may go into it and the record rules cannot
  // be applied.
  if (people != nullptr && log != kMemberFile) {
    CheckMemberFile(*people, session.files->Find(std::string(kMemberFile)), slot);
  }

  std::set<std::string> typed;
  // (The run-time error report, when there is one, follows the last key's
  // echo on the same line.)
  std::string_view echo = platform.Sent();
  if (platform.Status() != 0 && echo.ends_with(platform.LastWrite())) {
    echo.remove_suffix(platform.LastWrite().size());
  }
  // The echo is the door's own: a line it shows counts as typed only when
  // the keys the caller typed after that prompt make it.
  for (std::string& line : KeyedMessageLines(echo, platform)) typed.insert(std::move(line));
  // The caller's own mailbox was shown when the heading of the last
  // display reached the caller: the display at the start, or the last one
  // asked for with 7 or E at the menu (a display made once the session is
  // aborted shows nothing, and sends nothing).
  const std::string& sent = platform.Sent();
  // Stays 0 when neither key was used, so the search below finds the display at the start. With 7
  // at offset 500 and E at 900 it becomes 901, and a heading from an earlier display no longer
  // counts.
  std::size_t asked = 0;
  for (const char* key : {"7\r\n", "E\r\n"}) {
    const std::size_t at = sent.rfind(std::string(kMenuEnd) + key);
    if (at != std::string::npos) asked = std::max(asked, at + 1);
  }
  const std::size_t heading = sent.find(kMailHeading, asked);
  // Sent is not enough: the heading must lie wholly within the delivered bytes and must not be
  // followed by the not-found text. If this were wrongly true, CheckMailbox would accept the loss
  // of mail the caller never saw.
  const bool own_shown =
      normal_end && heading != std::string::npos &&
      platform.Delivered().size() >= heading + kMailHeading.size() &&
      !std::string_view(sent).substr(heading + kMailHeading.size()).starts_with(kNotFound);
  // The empty name matches no mailbox, so with number 0 each of them is held to the stricter rule
  // for other people's.
  const std::string own = slot.number > 0 ? "dlog" + std::to_string(slot.number) + ".dat" : "";

  // The union of both sides, so that files created and files removed are each visited once.
  std::set<std::string> names;
  for (const auto& [name, content] : before) names.insert(name);
  for (const auto& [name, content] : after) names.insert(name);
  for (const std::string& name : names) {
    const std::string* was = Find(before, name);
    const std::string* now = Find(after, name);
    // The log may change freely, and the member file was judged by record above; here it would be
    // reported for a permitted change.
    if (name == log || (name == kMemberFile && people != nullptr)) continue;
    if (IsMailboxName(name)) {
      CheckMailbox(name, was, now, name == own, own_shown, typed);
    } else if (name == kOutgoingMailFileName) {
      CheckOutgoing(was, now, Find(before, kRemoteMemberFileName), typed);
    } else if (was == nullptr || now == nullptr || *was != *now) {
      PropertyFailed("hygiene", "the file " + name +
                                    (was == nullptr   ? " was created"
                                     : now == nullptr ? " was removed"
                                                      : " changed"));
    }
  }
}
