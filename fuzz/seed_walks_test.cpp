// The session seeds replayed with every property on: each must hold all of
// them, and each must reach the screens it was made for (the texts below,
// in this order, among what reached the caller), so that fuzzing starts
// from every screen of the door.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "doorkit/run_error.h"
#include "fuzz/fuzz_platform.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/memory_file_system.h"
#include "fuzz/steered_faults.h"
#include "tests/support/transcript.h"

namespace {

// Reads the seed in binary mode, since its bytes are keys and control codes that must arrive
// unchanged. A missing file fails the test but does not stop it, and the session then runs on
// empty input.
std::string Seed(const std::string& name) {
  std::ifstream in(std::string(PAIRLOOM_FUZZ_CORPUS) + "/session/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "no seed " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One seed and what its session must show: the exit status, texts to be found in order, file
// contents at the end and texts that must be absent. The seed is also the file's name in the
// corpus and the name of the test.
struct Walk {
  const char* seed;
  int status;
  std::vector<const char*> reached;  // in this order
  // A file and a text it must hold after the session ("" : empty or absent).
  std::vector<std::pair<const char*, const char*>> files = {};
  std::vector<const char*> never = {};  // texts never sent
};

const std::string kMenu = transcript::kMenuLines[0];
// The walks hold plain pointers, so this string has to outlive them. It must also stand before the
// table, because objects in one file are initialised in order and kSaving takes its address.
const std::string kSavingText = transcript::Saving();
const char* const kSaving = kSavingText.c_str();
// The display as the caller first gets it, up to the end of Mo Stone's message. It stops before
// the closing line of hyphens.
const char* const kMailShown =
    "Messages received since your last visit:\r\n\r\n"
    "-------------------------------------------------------------------------------\r\n"
    "Message from Mo Stone\r\n          Hello Jane\r\n";
// The ruler shown when a message is to be typed. In a walk it proves that the composer was opened,
// and the last tests write it themselves to act as the composer.
const char* const kComposer = "[----------------------------------------------------------]";

// A text such as ">4" is a prompt's last character with the echo of the key after it, which ties
// the key to the place where it was taken. Short texts like that can match early, so the longer
// ones around them pin down the screen. A walk that needs absent texts but no file check gives {}
// for the files. To add a seed, put its file in the session folder and its entry here; one without
// the other fails a test below.
const Walk kWalks[] = {
    {"quit",
     0,
     {kMailShown, "[PAUSE]", transcript::kMenuLines[0], ">Q", kSaving},
     {{"dlog1.dat", ""}}},
    // the line goes after the last 5 (its echo is lost with it)
    {"hangup", 0, {kMailShown, ">4", ">55"}, {}, {"What is your weight?", kSaving}},
    {"females",
     0,
     {kMailShown, ">2", "Do you want to proceed anyway? Yes",
      "Here is the list of compatable people found:", " 1- Ann Berg",
      "Selection 3:", "  Name:         Ann Berg", "a message? (y/n):No", "Here is the list",
      transcript::kMenuLines[0], kSaving}},
    {"males_and_a_message",
     0,
     {kMailShown, ">3", "Here is the list", " 1- ",
      "Selection 2:", "Would you like to send \"Mo Stone\" a message? (y/n):Yes", kComposer,
      "Hello Mo\r\nsecond line\r\n\r\n\r\nMessage sent...", "Here is the list", kSaving},
     {{"dlog2.dat",
       "Message from Jane Doe\r\n          Hello Mo\r\n          second line\r\n---"}}},
    {"client_viewer",
     0,
     {kMailShown,
      ">6",
      "Selection 1:",
      "Command->.",
      "Selection 2:",
      "Command->.",
      "Selection 3:",
      "Command->,",
      "Command->,",
      "Command->[",
      "Command->]",
      "Command->{",
      "Command->}",
      "Command-><",
      "Command->>",
      "Command->G",
      "Which person? >ANN",
      "Do you mean \"Ann Berg\"? (y/n/q):Yes",
      "Selection 3:",
      "Command->M",
      kComposer,
      "Hi Ann\r\n\r\n\r\nMessage sent...",
      "Command->Q",
      transcript::kMenuLines[0],
      kSaving},
     {{"dlog3.dat", "Message from Jane Doe\r\n          Hi Ann\r\n---"}}},
    {"own_mail",
     0,
     {kMailShown, ">5", "Selection 1:", "Would you like to send \"Jane Doe\" a message? (y/n):Yes",
      kComposer, "to myself", "Message sent...", ">7",
      "Messages received since your last visit:\r\n\r\n------", "Hello Jane",
      "Message from Jane Doe\r\n          to myself", "[PAUSE]", ">5", "after the display",
      "Message sent...", kSaving},
     // the caller's own mailbox keeps only what arrived after its last display
     {{"dlog1.dat",
       "-------------------------------------------------------------------------------\r\n"
       "Message from Jane Doe\r\n          after the display\r\n"
       "-------------------------------------------------------------------------------\r\n"}}},
    {"form",
     0,
     {kMailShown, ">4", "Time for some info...", "What is your phone number?", ">555-0199",
      "What is your weight?", "What is your height?", "What is your hair color?",
      "What is your eye color?", "What is your skin color?", "What is your age/birthdate?",
      "Please enter a one line description", ">Likes long walks.", ">5", "  Phone number: 555-0199",
      "  Weight:       150", "Likes long walks.", kSaving}},
    // the line limit ends the form at the height; the fields before it are kept
    {"form_interrupted",
     0,
     {kMailShown, ">4", "What is your height?", ">5'9"},
     {},
     {"What is your hair color?", kSaving}},
    {"form_hangup",
     0,
     {kMailShown, ">4", "What is your phone number?", ">55"},
     {},
     {"What is your weight?"}},
    {"questionnaire",
     0,
     {kMailShown, ">1", "Which number do you wish to start on?", "(1-47)->1",
      "The information you give in this section is confidential.", "Question #1:", "Question 1?",
      "4: Choice 4", ">1", "Question #47:", ">3", transcript::kMenuLines[0], kSaving}},
    {"questionnaire_quit_part_way",
     0,
     {kMailShown, ">1", "(1-47)->45", "Question #45:", ">4", "Question #46:", ">0",
      transcript::kMenuLines[0]},
     {},
     {"Question #47:"}},
    {"line_editing",
     0,
     {kMailShown, ">4", ">ab\b \bc\b \b\b \bxyz\b \b\r\n", "What is your weight?",
      transcript::kMenuLines[0], kSaving}},
    // 301 s after the line began: the session winds down, silently
    {"line_limit", 0, {kMailShown, ">1", "(1-47)->1"}, {}, {"Question #1:", kSaving}},
    // 599 s for the line, but Ctrl-A restarted its clock half-way
    {"line_limit_ctrl_a",
     0,
     {kMailShown, ">1", "(1-47)->1", "Question #1:", ">2", "Question #2:", ">0",
      transcript::kMenuLines[0], kSaving}},
    // a line begun at 23:59:55 and ended 30 minutes later, after midnight
    {"line_limit_across_midnight",
     0,
     {kMailShown, ">1", "(1-47)->1"},
     {},
     {"Question #1:", kSaving}},
    // a session begun at 23:59:55: its hour is up after midnight
    {"midnight",
     0,
     {kMailShown, ">1", "Question #1:", ">1", "Question #2:", ">1", "Question #3:", ">1",
      "Question #4:", "Time expired."},
     {},
     {kSaving}},
    // an hour and a half at the menu
    {"time_limit",
     0,
     {kMailShown, "[PAUSE]", "Time expired."},
     {},
     {transcript::kMenuLines[0], kSaving}},
    // keys typed ahead: the first space stops the display, the second goes to
    // the pause prompt; 7 shows the mail again, whole
    {"typed_ahead",
     0,
     {"Messages received since your last visit:", "[PAUSE]", ">7", kMailShown, "[PAUSE]", ">Q"}},
    // a message the caller never typed is never sent: the line went after "y"
    {"message_never_typed",
     0,
     {"Please enter a one line description", ">MY-DESCRIPTION-NOT-A-MESSAGE", ">3",
      "Selection 2:", "a message? (y/n):"},
     {{"dlog2.dat", "Message from Jane Doe\r\n-------"}},
     {"Message sent..."}},
    // a day at a hotkey prompt uses up a session of an hour
    {"time_limit_after_a_day",
     0,
     {transcript::kMenuLines[0], ">", "Time expired."},
     {},
     {"Selection 1:"}},
    {"full_disk_at_a_message",
     101,
     {kMailShown, ">3", "Selection 2:", kComposer, "Hello Mo",
      "Runtime error 101: disk write error\r\n"},
     {{"dlog2.dat", ""}},
     {"Message sent..."}},
    {"write_fails_at_the_save",
     101,
     {kMailShown, ">Q", kSaving, "Runtime error 101: disk write error\r\n"},
     {{"dlog1.dat", "Hello Jane"}}},
    {"open_fails_at_the_display",
     0,
     {kMailShown, ">7", "Messages received since your last visit:\r\n\r\nFile not found.",
      "[PAUSE]", ">Q", kSaving}},
};

// googletest finds this by the type's namespace and prints the seed's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Walk& walk, std::ostream* os) { *os << walk.seed; }

// Carries no state of its own; it gives the parameterised test its type.
class SeedWalk : public testing::TestWithParam<Walk> {};

// Runs the seed on a fresh board, then checks the properties first and the walk's own expectations
// after them, so a failure of either kind is reported in the same run.
TEST_P(SeedWalk, HoldsEveryPropertyAndReachesItsScreens) {
  const Walk& walk = GetParam();
  std::vector<std::string> broken;
  // Breaches are collected and turned into test failures after the run. The handler refers to a
  // local vector, so it has to be taken off before this function returns.
  SetPropertyHandler([&](std::string_view property, const std::string& detail) {
    broken.push_back(std::string(property) + ": " + detail);
  });
  const SessionResult result = RunSession(BoardFiles(), Seed(walk.seed));
  SetPropertyHandler(nullptr);
  for (const std::string& b : broken) ADD_FAILURE() << "property " << b;

  EXPECT_EQ(result.status, walk.status);
  // The search starts where the last match ended: "[PAUSE]" found at 40 sends the next search to
  // 47. A text listed twice, like "Command->." in the client viewer walk, must therefore have been
  // sent twice.
  std::size_t at = 0;
  for (const char* text : walk.reached) {
    const std::size_t found = result.delivered.find(text, at);
    if (found == std::string::npos) {
      ADD_FAILURE() << "never reached, after what went before: \"" << text << "\"";
      // After a miss there is no place to go on from, and the texts behind it would fail for no
      // reason of their own.
      break;
    }
    at = found + std::string_view(text).size();
  }
  // These are looked for in the whole output, not just after the last text reached.
  for (const char* text : walk.never) {
    EXPECT_EQ(result.delivered.find(text), std::string::npos) << "sent: \"" << text << "\"";
  }
  for (const auto& [name, text] : walk.files) {
    const auto it = result.files.find(name);
    // An absent file counts as empty, so an expected "" accepts both and any other text fails on
    // both.
    const std::string content = it == result.files.end() ? "" : it->second;
    // The empty text needs a branch of its own: find("") succeeds at 0 in any string, so the test
    // for containing it could not fail.
    if (std::string_view(text).empty()) {
      EXPECT_EQ(content, "") << name;
    } else {
      // The text may stand among other mail in the file, so it is searched for and not compared
      // with the whole.
      EXPECT_NE(content.find(text), std::string::npos) << name << " holds \"" << content << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeedWalk, testing::ValuesIn(kWalks),
                         [](const testing::TestParamInfo<Walk>& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, and so must the seeds' names.
                           return std::string(info.param.seed);
                         });

// Every seed of the folder is walked above.
TEST(SeedWalks, EverySessionSeedIsChecked) {
  std::ifstream list;
  std::size_t listed = std::size(kWalks);
  std::size_t files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(PAIRLOOM_FUZZ_CORPUS) + "/session")) {
    ++files;
    bool known = false;
    // Compares the whole file name, so a seed saved under a longer or shorter name does not pass
    // for a known one.
    for (const Walk& walk : kWalks) known = known || entry.path().filename() == walk.seed;
    EXPECT_TRUE(known) << entry.path().filename() << " is not walked";
  }
  // The loop finds a file that has no walk. The count finds the reverse, a walk whose file is
  // gone.
  EXPECT_EQ(files, listed);
}

// The checks see a wrong result: each of these changes to what a sound
// session (the "quit" seed) left breaks the property named.
TEST(SeedWalks, ThePropertiesSeeWrongResults) {
  // The line that opens and closes a message block in a mailbox file, as the cases below build
  // them.
  const std::string hyphens(79, '-');
  // Returns a change that overwrites one byte of the member file. Records are 321 bytes long and
  // record 0 is the header, so record 3, offset 45 is byte 3 * 321 + 45 = 1008. The arguments are
  // captured by copy because the change runs after this call has returned. The file must exist and
  // reach that far.
  auto record_byte = [](long record, std::size_t offset, char value) {
    return [=](MemoryFileSystem& fs) {
      std::string people = *fs.Find("people.dat");
      people[static_cast<std::size_t>(record) * 321 + offset] = value;
      fs.Put("people.dat", people);
    };
  };
  // A change to the files, and the name of the property that has to notice it.
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> change;
    const char* property;
    // The "faults" cases name other seeds, whose sessions end with run-time error 101; that
    // property needs a failed call to judge.
    const char* seed = "quit";
  };
  // By their labels, record 1 is the caller's and record 3 another member's. The same file is thus
  // damaged in several ways: a foreign record, the header, a bad value in the caller's own record,
  // and the length.
  const Case cases[] = {
      {"a block from someone else",
       [&](MemoryFileSystem& fs) {
         fs.Put("dlog2.dat", hyphens + "\r\nMessage from Mo Stone\r\n" + hyphens + "\r\n");
       },
       "mailboxes"},
      {"a line the caller never typed",
       [&](MemoryFileSystem& fs) {
         fs.Put("dlog3.dat", hyphens + "\r\nMessage from Jane Doe\r\n          not typed\r\n" +
                                 hyphens + "\r\n");
       },
       "mailboxes"},
      {"a block without its closing line",
       [&](MemoryFileSystem& fs) {
         fs.Put("dlog4.dat", hyphens + "\r\nMessage from Jane Doe\r\n");
       },
       "mailboxes"},
      {"the shown mail kept",
       [&](MemoryFileSystem& fs) {
         fs.Put("dlog1.dat", *fs.Find("dlog1.dat") + hyphens + "\r\nMessage from Mo Stone\r\n" +
                                 hyphens + "\r\n");
       },
       "mailboxes"},
      {"another member's record changed", record_byte(3, 45, 'x'), "member file"},
      {"the header changed", record_byte(0, 7, 1), "member file"},
      {"an answer of 7 saved", record_byte(1, 260, 7), "member file"},
      {"the member file one record longer",
       [](MemoryFileSystem& fs) {
         fs.Put("people.dat", *fs.Find("people.dat") + std::string(321, '\0'));
       },
       "member file"},
      {"the question file changed",
       [](MemoryFileSystem& fs) { fs.Put("query.dat", *fs.Find("query.dat") + "x"); }, "hygiene"},
      {"a file no session writes", [](MemoryFileSystem& fs) { fs.Put("stray.txt", ""); },
       "hygiene"},
      // After a run-time error from one failed call, the file of that call
      // must hold what it held before it.
      {"half a block left by the full disk",
       [&](MemoryFileSystem& fs) {
         fs.Put("dlog2.dat", hyphens + "\r\nMessage from Jane Doe\r\n");
       },
       "faults", "full_disk_at_a_message"},
      {"the caller's record changed by the failed write", record_byte(1, 200, 'x'), "faults",
       "write_fails_at_the_save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> broken;
    // Just the name is kept here, as the cases do not say what the detail should be.
    SetPropertyHandler(
        [&](std::string_view property, const std::string&) { broken.emplace_back(property); });
    // The change is the last argument, so the two before it, left to their defaults in the walks
    // above, have to be written out.
    RunSession(BoardFiles(), Seed(c.seed), kChainName, SessionTarget::kSession, c.change);
    SetPropertyHandler(nullptr);
    // The damage may break other properties as well; the named one has to be among them.
    EXPECT_NE(std::find(broken.begin(), broken.end(), c.property), broken.end());
  }
}

// The checks made at a key read, at a write and at the end see a wrong
// result too: each case acts as a faulty door would on a platform of its
// own, then the session is checked; each breaks the property named, and
// the sound counterparts break none.
TEST(SeedWalks, TheChecksOfReadsWritesAndEndsSeeWrongResults) {
  const std::string menu = transcript::Line(transcript::kMenuLines[0]);
  // The ruler as a full line. Where it falls among the key reads decides whether a typed line can
  // count as part of a message.
  const std::string prompt = std::string(kComposer) + "\r\n";
  const std::string hyphens(79, '-');
  // A mailbox block from Jane Doe with one line of text, indented by ten spaces as in the walks
  // above. It must name the same caller as the session set up below.
  auto block = [&](const std::string& line) {
    return hyphens + "\r\nMessage from Jane Doe\r\n          " + line + "\r\n" + hyphens + "\r\n";
  };
  // Plays the part of the door in a case: it reads keys, writes output and ends on one platform,
  // and can put files straight into the memory file system. It holds references, so it must not
  // outlive the objects of its case.
  struct Door {
    FuzzPlatform& platform;
    MemoryFileSystem& files;
    const SessionRecord& session;
    // The key's value is dropped, since the cases need just the fact that a read took place.
    void Read() {
      unsigned char key = 0;
      platform.WaitForByte(key, 1e12);
    }
    // The exception that marks the end of the program stops here, so the case returns normally and
    // the checks at the end still run.
    void End(int status) {
      try {
        platform.Ending(status);
      } catch (const ProgramEnded&) {
      }
    }
  };
  // A faulty or sound course of action, played by hand in place of a session. Several cases come
  // in pairs that differ in one point, which shows what the check reacts to.
  struct Case {
    const char* what;
    // The escape \x07 takes in any hex digits that follow it. The z after it is not one; a digit
    // or a letter from a to f in its place would change the byte.
    const char* keys;  // 0xFF 0x07 moves the clock an hour on
    // The target matters for run-time errors: the same report and status 101 break "ends" under
    // kSession and nothing under kFile.
    SessionTarget target;
    std::function<void(Door&)> act;
    const char* property;  // "" for none
  };
  const Case cases[] = {
      {"the main menu an hour into a session of ten minutes", "a\xff\x07z", SessionTarget::kSession,
       [&](Door& d) {
         // This read is what moves the clock. The next case has the same keys but skips the read,
         // so its menu is still within the limit.
         d.Read();
         CheckWrite(d.session, menu);
       },
       "time"},
      {"the main menu within the limit", "a\xff\x07z", SessionTarget::kSession,
       [&](Door& d) { CheckWrite(d.session, menu); }, ""},
      {"a third key read after \"Time expired.\"", "abcz", SessionTarget::kSession,
       [](Door& d) {
         d.platform.WriteBytes("Time expired.\r\n");
         // Two reads after the text are accepted and the third is not; the next case stops at two
         // to show the boundary.
         for (int n = 0; n < 3; ++n) d.Read();
       },
       "time"},
      {"two key reads after \"Time expired.\"", "abcz", SessionTarget::kSession,
       [](Door& d) {
         d.platform.WriteBytes("Time expired.\r\n");
         for (int n = 0; n < 2; ++n) d.Read();
       },
       ""},
      {"a key read while a file lock is held", "az", SessionTarget::kSession,
       [](Door& d) {
         d.platform.HoldingFileLock(true);
         // The read falls between taking and releasing the lock, and that is the whole of the
         // breach.
         d.Read();
         d.platform.HoldingFileLock(false);
       },
       "hygiene"},
      {"an exit status no one documents", "z", SessionTarget::kFile,
       [](Door& d) {
         // The report and the status agree on 7, so the number itself is what breaks the property.
         // With 101 in both places, the kFile case further down breaks nothing.
         d.platform.WriteBytes(RunErrorLine(7));
         d.End(7);
       },
       "ends"},
      {"a write after the run-time error report", "z", SessionTarget::kFile,
       [](Door& d) {
         d.platform.WriteBytes(RunErrorLine(101));
         // Even a bare line end counts as output after the report. Without this write the case
         // would be the same as the sound kFile one.
         d.platform.WriteBytes("\r\n");
         d.End(101);
       },
       "ends"},
      {"a run-time error on a sound board that no fault caused", "z", SessionTarget::kSession,
       [](Door& d) {
         d.platform.WriteBytes(RunErrorLine(101));
         d.End(101);
       },
       "ends"},
      {"a run-time error reported when a file is the fuzzer's", "z", SessionTarget::kFile,
       [](Door& d) {
         d.platform.WriteBytes(RunErrorLine(101));
         d.End(101);
       },
       ""},
      // A message stored of a line the composer echoed: the echo is the
      // door's, the keys are the caller's.
      {"a line echoed after the composer's prompt but never keyed", "Hi\rz",
       SessionTarget::kSession,
       [&](Door& d) {
         d.platform.WriteBytes(prompt);
         // Three reads take H, i and the return, so the caller has keyed "Hi". The echo and the
         // stored block both say "Hello", and their agreement must not be enough.
         for (int n = 0; n < 3; ++n) d.Read();
         d.platform.WriteBytes("Hello\r\n\r\n");
         d.files.Put("dlog2.dat", block("Hello"));
       },
       "mailboxes"},
      {"a line keyed before the composer's prompt, echoed after it", "Hi\rz",
       SessionTarget::kSession,
       [&](Door& d) {
         // The keys and the stored line match here, but they were read before the prompt came, so
         // they are no part of a message.
         for (int n = 0; n < 3; ++n) d.Read();
         d.platform.WriteBytes(prompt + "Hi\r\n\r\n");
         d.files.Put("dlog2.dat", block("Hi"));
       },
       "mailboxes"},
      {"a line keyed after the prompt, erasures and all", "Hx\bi\rz", SessionTarget::kSession,
       [&](Door& d) {
         d.platform.WriteBytes(prompt);
         // Five reads take H, x, backspace, i and return. The backspace removes the x, which
         // leaves "Hi", the line stored below.
         for (int n = 0; n < 5; ++n) d.Read();
         d.platform.WriteBytes("Hx\b \bi\r\n\r\n");
         d.files.Put("dlog2.dat", block("Hi"));
       },
       ""},
  };
  // One board serves all the cases. Each case builds its own file system from it, so what one
  // changes does not reach the next.
  const auto board = BoardFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The session's globals are set before the platform is built. The name matches the sender in
    // block().
    DoorSession.DoorInfo.UserName.Assign("Jane Doe");
    // In seconds: the hour that a case can add is 3600, well beyond these 600.
    DoorSession.DoorInfo.TimeLimit = 600;
    MemoryFileSystem files(board);
    SteeredFaults faults(files);
    FuzzPlatform platform(c.keys, &faults);
    const SessionRecord session{c.target, board, &files, &platform, &faults};
    // Ties the read check to the platform, so that a read made by the case is judged at that
    // moment, with the files and clock as they then are.
    platform.on_read = [&] { CheckRead(session); };
    std::vector<std::string> broken;
    SetPropertyHandler([&](std::string_view property, const std::string& detail) {
      broken.push_back(std::string(property) + ": " + detail);
    });
    Door door{platform, files, session};
    c.act(door);
    // Taken off once the case has acted, since it refers to the session record, which is destroyed
    // before the platform.
    platform.on_read = nullptr;
    // Runs while the handler is still set, so what is found at the end joins what was found during
    // the reads and writes.
    CheckSession(session);
    SetPropertyHandler(nullptr);
    if (std::string_view(c.property).empty()) {
      // The text after << is evaluated just when the check fails, and then there is an entry, so
      // front() is not called on an empty vector.
      EXPECT_TRUE(broken.empty()) << broken.front();
    } else {
      EXPECT_TRUE(std::any_of(broken.begin(), broken.end(), [&](const std::string& b) {
        // The colon is part of the comparison, so a property whose name merely begins with the
        // same letters does not match.
        return b.starts_with(std::string(c.property) + ": ");
      })) << (broken.empty() ? "none broken" : broken.front());
    }
  }
}

// The seeds of every session target hold every property too.
TEST(SeedWalks, EverySeedOfTheSessionTargetsHoldsEveryProperty) {
  // Each name serves twice, as the corpus folder and as the target given to RunSessionTarget. The
  // session seeds are run again here, this time as raw bytes through the call the fuzzers use.
  for (const char* target :
       {"session", "drop_file", "member_file", "question_file", "mailbox", "settings_file"}) {
    std::size_t seeds = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PAIRLOOM_FUZZ_CORPUS) + "/" + target)) {
      // Puts the seed's path into any failure below, which would otherwise not tell which file was
      // being run.
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::vector<std::string> broken;
      SetPropertyHandler([&](std::string_view property, const std::string& detail) {
        broken.push_back(std::string(property) + ": " + detail);
      });
      EXPECT_TRUE(RunSessionTarget(target, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size()));
      // Taken off before the vector it writes to goes out of scope at the end of this pass.
      SetPropertyHandler(nullptr);
      for (const std::string& b : broken) ADD_FAILURE() << "property " << b;
      ++seeds;
    }
    // A folder with no seeds would make the loop pass without testing anything, so at least three
    // are required.
    EXPECT_GE(seeds, 3u) << target;
  }
}

}  // namespace
