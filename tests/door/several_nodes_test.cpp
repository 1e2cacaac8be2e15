// Several nodes of one board: real pairloom processes at the same time in
// one folder, on one member file and its mailboxes, each over its own
// pipes. New callers register and save within milliseconds of each other,
// members save while others join, many senders write to one mailbox; every
// member is stored once with its own data and every message block lands
// whole. Full disks are brought about with a file-size limit on the door.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/transcript.h"
#include "tests/support/child_process.h"
#include "tests/support/member_files.h"

using transcript::MailBlock;

namespace {

constexpr int kNodes = 16;
constexpr int kRounds = 4;
constexpr double kTimeout = 20;
const std::string kMenuPrompt = transcript::MenuPrompt();

// A caller and what the personal-info form receives from them.
struct Caller {
  std::string name;
  char gender = 'F';
  std::string phone;
  std::string weight;
  std::string description;

  std::string FormKeys() const {
    return phone + "\r" + weight + "\r" + std::string(5, '\r') + description + "\r";
  }
};

Caller NewCaller(int round, int node) {
  const std::string id = std::to_string(round) + "-" + std::to_string(node);
  return {"Caller " + id, node % 2 ? 'M' : 'F', "555-" + id, std::to_string(100 + node),
          "caller " + std::to_string(node) + " of round " + std::to_string(round)};
}

using Doors = std::vector<std::unique_ptr<ChildProcess>>;

// Starts one door per caller, each with a parameter file of its own, one
// right after the other.
Doors StartDoors(const WorkFolder& folder, const std::vector<Caller>& callers,
                 const std::string& program = PAIRLOOM_PATH,
                 const std::vector<std::string>& before_args = {}) {
  for (std::size_t i = 0; i < callers.size(); ++i) {
    ParameterFields fields;
    fields.UserName = callers[i].name;
    fields.Gender = std::string(1, callers[i].gender);
    folder.Write("node" + std::to_string(i) + ".sys", ParameterFileText(fields));
  }
  Doors doors;
  for (std::size_t i = 0; i < callers.size(); ++i) {
    std::vector<std::string> args = before_args;
    args.push_back("node" + std::to_string(i) + ".sys");
    doors.push_back(std::make_unique<ChildProcess>(program, args));
  }
  return doors;
}

void WaitForAll(Doors& doors, const std::vector<std::string>& markers) {
  for (std::size_t i = 0; i < doors.size(); ++i) {
    ASSERT_TRUE(doors[i]->WaitForOutput(markers[i], kTimeout))
        << "door " << i << " never showed " << markers[i] << "; it showed:\n"
        << doors[i]->Output();
  }
}

void SendToAll(Doors& doors, const std::string& keys) {
  for (auto& door : doors) door->Send(keys);
}

void ExpectAllSaved(Doors& doors) {
  for (std::size_t i = 0; i < doors.size(); ++i) {
    ASSERT_TRUE(doors[i]->Wait(kTimeout)) << "door " << i;
    EXPECT_EQ(doors[i]->ExitStatus(), 0) << "door " << i << ":\n" << doors[i]->Output();
    EXPECT_TRUE(doors[i]->Output().ends_with(transcript::Saving())) << "door " << i;
  }
}

// New callers, all at once: they register, fill in the form, wait at the
// menu, and quit together.
void RegisterTogether(const WorkFolder& folder, const std::vector<Caller>& callers) {
  Doors doors = StartDoors(folder, callers);
  for (std::size_t i = 0; i < callers.size(); ++i) {
    doors[i]->Send(callers[i].FormKeys() + "\r ");  // the form, [ENTER], the mail pause
  }
  ASSERT_NO_FATAL_FAILURE(WaitForAll(doors, std::vector<std::string>(callers.size(), kMenuPrompt)));
  SendToAll(doors, "q");
  ASSERT_NO_FATAL_FAILURE(ExpectAllSaved(doors));
}

// The member file holds the header and exactly `members`, each once, each
// with its own data, in some order; gives each name's record number.
std::map<std::string, int> ExpectMembers(const WorkFolder& folder,
                                         const std::vector<Caller>& members) {
  std::map<std::string, int> numbers;
  const std::string file = folder.Slurp("people.dat");
  EXPECT_EQ(file.size(), (members.size() + 1) * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 0).bytes, HeaderBytes());
  for (std::size_t n = 1; n * kRecordBytes < file.size(); ++n) {
    const std::string name = RecordAt(file, n).Name();
    EXPECT_EQ(numbers.count(name), 0u) << name << " stored twice";
    numbers[name] = static_cast<int>(n);
  }
  for (const Caller& c : members) {
    SCOPED_TRACE(c.name);
    if (numbers.count(c.name) == 0) {
      ADD_FAILURE() << "not stored";
      continue;
    }
    const StoredRecord r = RecordAt(file, static_cast<std::size_t>(numbers[c.name]));
    EXPECT_EQ(r.Gender(), c.gender);
    EXPECT_EQ(r.Phone(), c.phone);
    EXPECT_EQ(r.Weight(), c.weight);
    EXPECT_EQ(r.Description(), c.description);
    EXPECT_EQ(r.Height(), "");
    EXPECT_EQ(folder.Slurp("dlog" + std::to_string(numbers[c.name]) + ".dat"), "");
  }
  return numbers;
}

TEST(SeveralNodesTest, NewCallersRegisteringTogetherEachKeepTheirOwnRecord) {
  WorkFolder folder;
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  std::vector<Caller> members;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Caller> callers;
    for (int node = 1; node <= kNodes; ++node) callers.push_back(NewCaller(round, node));
    ASSERT_NO_FATAL_FAILURE(RegisterTogether(folder, callers));
    members.insert(members.end(), callers.begin(), callers.end());
    ExpectMembers(folder, members);
  }
}

// Half the nodes are members who change their details (records written in
// place) while the other half join (records appended).
TEST(SeveralNodesTest, MembersSavingWhileNewOnesJoin) {
  WorkFolder folder;
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  std::vector<Caller> members;
  for (int node = 1; node <= kNodes; ++node) members.push_back(NewCaller(1, node));
  ASSERT_NO_FATAL_FAILURE(RegisterTogether(folder, members));
  const std::map<std::string, int> before = ExpectMembers(folder, members);

  for (int round = 2; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Caller> callers;
    std::vector<std::string> markers;
    for (int node = 1; node <= kNodes; ++node) {
      if (node % 2 == 0) {
        Caller& member = members[static_cast<std::size_t>(node - 1)];
        member.phone = "555-new-" + std::to_string(round);
        member.weight = std::to_string(200 + round);
        member.description = "changed in round " + std::to_string(round);
        callers.push_back(member);
      } else {
        callers.push_back(NewCaller(round, node));
        members.push_back(callers.back());
      }
    }
    Doors doors = StartDoors(folder, callers);
    for (std::size_t i = 0; i < callers.size(); ++i) {
      const bool member = i % 2 == 1;
      // A member: the mail pause, then "4" for the form; a new caller: the
      // form, [ENTER], the mail pause.
      doors[i]->Send(member ? " 4" + callers[i].FormKeys() : callers[i].FormKeys() + "\r ");
      markers.push_back(member ? ">" + callers[i].description + "\r\n\r\n\f" : kMenuPrompt);
    }
    ASSERT_NO_FATAL_FAILURE(WaitForAll(doors, markers));
    SendToAll(doors, "q");
    ASSERT_NO_FATAL_FAILURE(ExpectAllSaved(doors));
    const std::map<std::string, int> numbers = ExpectMembers(folder, members);
    for (const auto& [name, number] : before) EXPECT_EQ(numbers.at(name), number) << name;
  }
}

// Blocks in a mailbox, in any order: each of `expected` exactly once, each
// whole, nothing else in the file.
void ExpectBlocks(const std::string& file, std::vector<std::string> expected) {
  std::size_t at = 0;
  while (at < file.size()) {
    bool found = false;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (file.compare(at, it->size(), *it) == 0) {
        at += it->size();
        expected.erase(it);
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found) << "no whole block at byte " << at << ":\n" << file.substr(at, 400);
  }
  EXPECT_TRUE(expected.empty()) << expected.size() << " blocks missing";
}

// Keys of a member who sends a five-line message to "Mail Target" through
// the Client-Viewer's search, all but the Enter that ends the fifth line
// (and with it the message).
constexpr const char* kSent = "Message sent...";

std::string SenderKeys(const std::vector<std::string>& body) {
  std::string keys = " 6gmail target\rym";
  for (std::size_t i = 0; i < body.size(); ++i) keys += body[i] + (i + 1 < body.size() ? "\r" : "");
  return keys;
}

std::vector<std::string> Body(const Caller& sender) {
  std::vector<std::string> body;
  for (int line = 1; line <= 5; ++line) {
    body.push_back("line " + std::to_string(line) + " from " + sender.name + " " +
                   std::string(20, static_cast<char>('a' + line)));
  }
  return body;
}

// Twelve senders end their messages to one member at the same moment, while
// that member is on too; the member's quit removes only what was shown.
TEST(SeveralNodesTest, ConcurrentSendersToOneMailboxEachLandWhole) {
  constexpr int kSenders = 12;
  WorkFolder folder;
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  const Caller target{"Mail Target", 'F', "555-0000", "120", "waits for mail"};
  std::vector<Caller> members = {target};
  for (int node = 1; node <= kSenders + 1; ++node) members.push_back(NewCaller(1, node));
  ASSERT_NO_FATAL_FAILURE(RegisterTogether(folder, members));
  const int target_no = ExpectMembers(folder, members).at(target.name);
  const std::string mailbox = "dlog" + std::to_string(target_no) + ".dat";

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Doors target_door = StartDoors(folder, {target});
    target_door[0]->Send(" ");
    ASSERT_NO_FATAL_FAILURE(WaitForAll(target_door, {kMenuPrompt}));

    const std::vector<Caller> senders(members.begin() + 1, members.begin() + 1 + kSenders);
    Doors doors = StartDoors(folder, senders);
    std::vector<std::string> markers;
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i < senders.size(); ++i) {
      const std::vector<std::string> body = Body(senders[i]);
      doors[i]->Send(SenderKeys(body));
      markers.push_back(body.back());
      blocks.push_back(MailBlock(senders[i].name, body));
    }
    ASSERT_NO_FATAL_FAILURE(WaitForAll(doors, markers));
    // The messages end together; then viewer and menu quit (keys typed on
    // after a fifth line are dropped, so these follow "Message sent...").
    SendToAll(doors, "\r");
    ASSERT_NO_FATAL_FAILURE(WaitForAll(doors, std::vector<std::string>(doors.size(), kSent)));
    SendToAll(doors, "qq");
    ASSERT_NO_FATAL_FAILURE(ExpectAllSaved(doors));
    ASSERT_NO_FATAL_FAILURE(ExpectBlocks(folder.Slurp(mailbox), blocks));

    // The member reads the mail again; one more message arrives after that
    // and stays for the next visit.
    // The display shows the file as it stands, line for line.
    const std::string shown = folder.Slurp(mailbox);
    target_door[0]->Send("7");
    ASSERT_TRUE(target_door[0]->WaitForOutput(shown + "\r\n[PAUSE]", kTimeout));
    const Caller& late = members.back();
    Doors late_door = StartDoors(folder, {late});
    late_door[0]->Send(SenderKeys(Body(late)) + "\r");
    ASSERT_TRUE(late_door[0]->WaitForOutput(kSent, kTimeout));
    late_door[0]->Send("qq");
    ASSERT_NO_FATAL_FAILURE(ExpectAllSaved(late_door));
    target_door[0]->Send(" q");
    ASSERT_NO_FATAL_FAILURE(ExpectAllSaved(target_door));
    EXPECT_EQ(folder.Slurp(mailbox), MailBlock(late.name, Body(late)));
    folder.Write(mailbox, "");  // the next round starts without mail
  }
}

// A door killed right after registering leaves the record it reserved: the
// caller's name and gender, nothing else.
TEST(SeveralNodesTest, KilledAfterRegisteringLeavesAValidRecord) {
  WorkFolder folder;
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  const Caller first = NewCaller(1, 1);
  ASSERT_NO_FATAL_FAILURE(RegisterTogether(folder, {first}));
  const Caller killed = NewCaller(1, 2);
  Doors doors = StartDoors(folder, {killed});
  doors[0]->Send(killed.phone + "\r" + killed.weight);
  ASSERT_TRUE(doors[0]->WaitForOutput(">" + killed.weight, kTimeout));
  doors[0]->Signal(SIGKILL);
  ASSERT_TRUE(doors[0]->Wait(kTimeout));
  EXPECT_EQ(doors[0]->EndSignal(), SIGKILL);

  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 3 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 2).bytes, RecordBytes(MakeMember(killed.name, killed.gender)));
  EXPECT_EQ(folder.Slurp("dlog2.dat"), "");
  // The next caller gets the next number.
  const Caller next = NewCaller(1, 3);
  ASSERT_NO_FATAL_FAILURE(RegisterTogether(folder, {next}));
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 3).Name(), next.name);
}

// A door whose files may not grow past `limit` bytes (RLIMIT_FSIZE, as a
// full disk): the write that crosses it fails part-way, the file is put
// back as it was, and the door ends with run-time error 101.
TEST(SeveralNodesTest, FileSizeLimitLeavesTheFilesAsTheyWere) {
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_FAIL() << "prlimit (util-linux) needed";
  struct Case {
    const char* what;
    bool send_mail;  // else the caller registers
  };
  for (const Case& c : {Case{"registration", false}, Case{"a message", true}}) {
    SCOPED_TRACE(c.what);
    WorkFolder folder;
    ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
    const Caller target{"Mail Target", 'F', "555-0000", "120", "waits for mail"};
    const Caller sender = NewCaller(1, 1);
    ASSERT_NO_FATAL_FAILURE(RegisterTogether(folder, {target, sender}));
    const std::map<std::string, int> numbers = ExpectMembers(folder, {target, sender});
    const std::string mailbox = "dlog" + std::to_string(numbers.at(target.name)) + ".dat";
    const std::string old_mail = std::string(2000, 'x') + "\r\n";
    folder.Write(mailbox, old_mail);
    const std::string members_before = folder.Slurp("people.dat");

    // The message is about 300 bytes; a new record 321.
    const std::size_t limit = c.send_mail ? old_mail.size() + 100 : members_before.size() + 100;
    const Caller caller = c.send_mail ? sender : NewCaller(2, 1);
    Doors doors = StartDoors(folder, {caller}, "/usr/bin/prlimit",
                             {"--fsize=" + std::to_string(limit), PAIRLOOM_PATH});
    if (c.send_mail) {
      const std::vector<std::string> body = Body(sender);
      doors[0]->Send(SenderKeys(body) + "\rqq");
    } else {
      doors[0]->Send(caller.FormKeys() + "\r q");
    }
    ASSERT_TRUE(doors[0]->Wait(kTimeout));
    EXPECT_EQ(doors[0]->ExitStatus(), 101);
    const std::string out = doors[0]->Output();
    EXPECT_EQ(out.substr(out.rfind("Runtime error")), "Runtime error 101: disk write error\r\n");
    EXPECT_EQ(folder.Slurp("people.dat"), members_before);
    EXPECT_EQ(folder.Slurp(mailbox), old_mail);
  }
}

}  // namespace
