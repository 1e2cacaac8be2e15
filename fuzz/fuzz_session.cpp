/*
 * Builds a board's files in memory, runs one door session over them with keys from the input, and
 * checks what it sent and left. RunSessionTarget chooses how an input is used: the plain session
 * takes it all as keys, while the file targets split it with SplitKeys and put the rest in place
 * of board files. All of them end in RunSession, which installs a platform and a fault-making file
 * system for the run and takes both away before the final checks.
 */
#include "fuzz/fuzz_session.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "door/door_run.h"
#include "doorkit/file_system.h"
#include "doorkit/settings_file.h"
#include "fuzz/fuzz_platform.h"
#include "fuzz/memory_file_system.h"
#include "fuzz/steered_faults.h"
#include "matching/question_record.h"
#include "members/person_record.h"
#include "members/remote_member.h"

namespace {

// The file image is the record's own memory, so this fits only records that hold their data
// inline, with no pointers.
template <typename Record>
std::string Bytes(const Record& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

PersonRecord Member(const char* name, char gender, int answer) {
  PersonRecord r{};
  r.Name.Assign(name);
  r.Gender = gender;
  r.Phone.Assign("555-0100");
  r.Description.Assign(std::string("I am ") + name);
  // The step spreads the answers differently per member: answer 2 fills questions 1, 4, 7 and so
  // on, answer 1 fills 1, 3, 5. Questions passed over keep their initial value.
  for (int q = 1; q <= MaxQuestion; q += 1 + answer)
    r.Answer(q) = static_cast<std::uint8_t>(answer);
  return r;
}

std::string ChainTxt() {
  // Empty entries still become lines, so those after them keep their place. The size is fixed:
  // dropping an entry would leave a null pointer at the end, which std::string cannot take.
  const char* lines[19] = {"1",        "Jane Doe", "555-1234", "PASSWORD", "10",      "F", "2400.0",
                           "12/22/26", "80",       "30",       "20",       "0",       "1", "0",
                           "0",        "3600",     "",         "",         "door.log"};
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

std::string MailBlock(const char* from, const char* text) {
  const std::string hyphens(79, '-');
  return hyphens + "\r\nMessage from " + from + "\r\n          " + text + "\r\n" + hyphens + "\r\n";
}

// The process's open descriptors.
std::set<int> OpenDescriptors() {
  std::set<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return open;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
  }
  // The listing includes the descriptor opened to read it, which is not the session's. It is
  // looked up before closedir, while the stream is still valid.
  open.erase(::dirfd(dir));
  ::closedir(dir);
  return open;
}

// What the session sent and left, on standard error, for a look at what an
// input does (PAIRLOOM_FUZZ_TRACE=1 in the environment).
void Trace(const SessionRecord& session) {
  auto show = [](std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
      if (c == '\n' || (c >= 32 && c < 127)) {
        text += static_cast<char>(c);
      } else if (c != '\r') {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        text += hex;
      }
    }
    return text;
  };
  std::fprintf(stderr, "--- sent (status %d, %zu bytes delivered)\n%s\n",
               session.platform->Status(), session.platform->Delivered().size(),
               show(session.platform->Sent()).c_str());
  for (const std::string& line : TypedMessageLines(session.platform->Sent())) {
    std::fprintf(stderr, "--- typed after the composer's prompt: \"%s\"\n", show(line).c_str());
  }
  if (const auto& failure = session.faults->LastFailure()) {
    std::fprintf(stderr, "--- failed call: %s of %s\n", failure->call.c_str(),
                 failure->name.c_str());
  }
  std::fprintf(stderr, "--- %d steered faults fired\n", session.faults->Fired());
  for (const auto& [name, bytes] : session.files->AllFiles()) {
    // Files the session left as they were are skipped; one it removed does not appear, since the
    // loop runs over what is left.
    const auto was = session.before.find(name);
    if (was != session.before.end() && was->second == bytes) continue;
    std::fprintf(stderr, "--- %s %s\n%s\n", name.c_str(),
                 was == session.before.end() ? "(new)" : "(changed)",
                 name == "people.dat" ? "" : show(bytes).c_str());
  }
}

}  // namespace

std::map<std::string, std::string> BoardFiles() {
  PersonRecord header{};
  header.Reserved = 1;
  std::string people = Bytes(header);
  people += Bytes(Member("Jane Doe", 'F', 2));
  people += Bytes(Member("Mo Stone", 'M', 3));
  people += Bytes(Member("Ann Berg", 'F', 1));
  people += Bytes(Member("Bob Hill", 'm', 4));

  // A blank record comes first, as the header does in the member file, so that question n stands
  // at record n.
  std::string questions = Bytes(QuestionRecord{});
  for (int n = 1; n <= MaxQuestion; ++n) {
    QuestionRecord q{};
    q.QuestionText.Assign("Question " + std::to_string(n) + "?");
    for (int k = 0; k < 4; ++k) q.Choices[k].Assign("Choice " + std::to_string(k + 1));
    questions += Bytes(q);
  }
  return {
      {"people.dat", people},
      {"query.dat", questions},
      {"dlog1.dat", MailBlock("Mo Stone", "Hello Jane")},
      {"dlog2.dat", ""},
      {"dlog3.dat", ""},
      {"dlog4.dat", ""},
      {kChainName, ChainTxt()},
  };
}

std::map<std::string, std::string> LeagueBoardFiles() {
  std::string league;
  // Counts up per record: Kim gets 7 and Lee 8.
  std::uint16_t number = 7;
  for (const PersonRecord& person : {Member("Kim Remote", 'F', 1), Member("Lee Remote", 'M', 3)}) {
    RemoteMemberRecord r{};
    r.Person = person;
    r.Person.Phone = CountedString<40>{};  // a phone number never leaves its board
    r.BoardName.Assign("Far Away");
    WriteLe16(r.Zone, 21);
    WriteLe16(r.Net, 1);
    WriteLe16(r.Node, 101);
    WriteLe16(r.RemoteNo, number++);
    league += Bytes(r);
  }
  auto files = BoardFiles();
  files[kRemoteMemberFileName] = league;
  return files;
}

SessionResult RunSession(const std::map<std::string, std::string>& files, std::string_view keys,
                         const std::string& drop_file, SessionTarget target,
                         const std::function<void(MemoryFileSystem&)>& after_door) {
  const std::set<int> descriptors = OpenDescriptors();
  MemoryFileSystem memory(files);
  SteeredFaults faults(memory);
  FuzzPlatform platform(keys, &faults);
  const SessionRecord session{target, files, &memory, &platform, &faults};
  platform.on_write = [&](std::string_view bytes) { CheckWrite(session, bytes); };
  platform.on_read = [&] {
    CheckRead(session);
    faults.Survived();
  };
  Platform* previous_platform = InstallPlatform(&platform);
  // The door goes through the fault layer, which wraps the memory files, so that an armed fault
  // can make its calls fail.
  InstallFileSystem(&faults);
  try {
    RunDoor({drop_file});
  } catch (const ProgramEnded&) {
    // A run-time error report or an orderly end before the session.
  }
  // Both installed objects are locals of this function, so they must be taken out before it
  // returns. Doing it here also keeps the steered faults away from after_door, which gets the
  // memory files directly.
  InstallFileSystem(nullptr);
  InstallPlatform(previous_platform);
  platform.on_write = nullptr;
  platform.on_read = nullptr;
  if (after_door) after_door(memory);
  // Comes before the checks, so that an input that fails one still shows what it did.
  if (std::getenv("PAIRLOOM_FUZZ_TRACE") != nullptr) Trace(session);
  CheckSession(session);
  if (OpenDescriptors() != descriptors) {
    PropertyFailed("hygiene", "the session changed the process's real descriptors");
  }
  return {platform.Sent(), platform.Delivered(), platform.Status(), memory.AllFiles()};
}

// The bytes 03 00 a b c X give the keys "abc" and the rest "X". A length beyond the input is cut
// to what is there: FF FF before four bytes makes all four keys and leaves the rest empty. Under
// two bytes there is no length, so there are no keys and the input is the rest. Both views point
// into `data`, which must outlive them.
SplitInput SplitKeys(const unsigned char* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  if (size < 2) return {{}, {bytes, size}};
  std::size_t length = data[0] | (std::size_t{data[1]} << 8);
  if (length > size - 2) length = size - 2;
  return {{bytes + 2, length}, {bytes + 2 + length, size - 2 - length}};
}

void RunSessionWithFile(std::initializer_list<const char*> names, const unsigned char* data,
                        std::size_t size) {
  static auto files = BoardFiles();
  const SplitInput input = SplitKeys(data, size);
  for (const char* name : names) files[name] = input.rest;
  RunSession(files, input.keys, kChainName, SessionTarget::kFile);
}

namespace {

// The drop file in each layout the door reads: one byte picks the file's
// name (and with it the layout), the rest is the file.
void RunDropFileInput(const unsigned char* data, std::size_t size) {
  static const char* const kNames[] = {"CHAIN.TXT", "DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF",
                                       "door.sys"};
  static const auto board = BoardFiles();
  const SplitInput input = SplitKeys(data, size);
  // Without a byte to pick the name there is no drop file to test, so no session runs.
  if (input.rest.empty()) return;
  const std::string name = kNames[static_cast<unsigned char>(input.rest[0]) % 5];
  // A fresh copy for each input: the name varies, and a drop file from an earlier input must not
  // stay beside the new one. A picking byte of 7 gives 7 % 5 = 2, DOOR.SYS.
  auto files = board;
  files.erase(kChainName);
  files[name] = input.rest.substr(1);
  RunSession(files, input.keys, name, SessionTarget::kFile);
}

void RunSettingsInput(const unsigned char* data, std::size_t size) {
  // Kept between calls, which works because each one replaces the same single entry and RunSession
  // takes the map as const.
  static auto files = LeagueBoardFiles();
  const SplitInput input = SplitKeys(data, size);
  files[kSettingsFileName] = input.rest;
  RunSession(files, input.keys, kChainName, SessionTarget::kFile);
}

}  // namespace

bool RunSessionTarget(std::string_view target, const unsigned char* data, std::size_t size) {
  if (target == "session") {
    static const auto files = BoardFiles();
    // No length prefix here: the whole input is the key stream, and the drop file is the board's
    // own.
    RunSession(files, {reinterpret_cast<const char*>(data), size});
  } else if (target == "drop_file") {
    RunDropFileInput(data, size);
  } else if (target == "member_file") {
    RunSessionWithFile({kMemberFileName}, data, size);
  } else if (target == "question_file") {
    RunSessionWithFile({kQuestionFileName}, data, size);
  } else if (target == "mailbox") {
    RunSessionWithFile({"dlog1.dat", "dlog2.dat"}, data, size);
  } else if (target == "settings_file") {
    RunSettingsInput(data, size);
  } else {
    return false;
  }
  return true;
}
