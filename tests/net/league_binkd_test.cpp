// Boards of a league on this machine, each its own folder with a door, a
// pairloom.ini and a real binkd listening on a free loopback port, with a
// session password for every pair (and, on B, an inbound box of A's own):
// seeded members travel to every other
// board; a real door session on one board lists them among its own with
// their boards' names, shows one's profile without a phone and sends them
// a message, which lands whole in their mailbox on their board after the
// next round; a member retired there is gone from the lists after it. No
// binkd is left running afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/net/league_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/transcript.h"

namespace {

namespace fs = std::filesystem;

// A loopback port nobody listens on now.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(s);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Board {
  std::string Name;
  std::string Address;
  std::string Root;  // holds door/, out/, in/, tin/, binkd.cfg
  int Port = 0;
  std::unique_ptr<ChildProcess> Mailer;
  std::string Door() const { return Root + "/door"; }
};

class League {
 public:
  League(const std::string& root, int boards) {
    const char* names[] = {"Dragon's Lair", "Lonely Hearts", "Night Owl"};
    for (int i = 0; i < boards; ++i) {
      Board b;
      b.Name = names[i];
      b.Address = "21:1/" + std::to_string(100 + i);
      b.Root = root + "/" + std::string(1, static_cast<char>('a' + i));
      for (const char* sub : {"door", "out", "in", "tin"})
        fs::create_directories(b.Root + "/" + sub);
      boards_.push_back(std::move(b));
    }
    // A port found free may be taken by another test (ctest runs them side
    // by side) before this binkd binds it; binkd then ends at once, and the
    // league starts again on other ports.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) started = Start();
    EXPECT_TRUE(started) << "the mailers do not listen; see binkd.log of each board";
  }
  ~League() { Stop(); }

  // Starts every board's binkd on a port of its own; true once each says
  // in its log that it listens there (not merely that someone does).
  bool Start() {
    for (Board& b : boards_) b.Port = FreePort();
    for (std::size_t i = 0; i < boards_.size(); ++i) WriteConfig(i);
    for (Board& b : boards_) {
      fs::remove(b.Root + "/binkd.log");
      b.Mailer = Mailer({"-s", "-C", b.Root + "/binkd.cfg"}, b.Root + "/binkd.out");
    }
    bool all = true;
    for (Board& b : boards_) {
      const std::string listening = "listen on *:" + std::to_string(b.Port);
      bool ok = false;
      for (int tries = 0; tries < 500 && b.Mailer->Running(); ++tries) {
        if (Slurp(b.Root + "/binkd.log").find(listening) != std::string::npos && Accepts(b.Port)) {
          ok = true;
          break;
        }
        ::usleep(10000);
      }
      all = all && ok && b.Mailer->Running();
    }
    if (!all) Stop();
    return all;
  }
  void Stop() {
    for (Board& b : boards_) {
      if (!b.Mailer) continue;
      b.Mailer->Signal(SIGTERM);
      b.Mailer->Wait(5, false);
      b.Mailer.reset();
    }
  }

  Board& operator[](std::size_t i) { return boards_[i]; }
  std::size_t size() const { return boards_.size(); }

  ProgramResult Run(const std::string& program, const Board& b, std::vector<std::string> args) {
    std::vector<std::string> shell = {"-c", "cd \"$0\" && exec \"$@\" 2>&1", b.Door(), program};
    shell.insert(shell.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", shell);
  }

  // export on every board, every pair polled once, import on every board.
  void Round() {
    for (const Board& b : boards_) {
      const ProgramResult r = Run(PAIRNET_PATH, b, {"export"});
      EXPECT_EQ(r.Status, 0) << b.Name << ": " << r.Output;
    }
    for (std::size_t i = 0; i < boards_.size(); ++i) {
      for (std::size_t j = i + 1; j < boards_.size(); ++j) {
        const auto poll = Mailer({"-p", "-P", boards_[j].Address, boards_[i].Root + "/binkd.cfg"},
                                 boards_[i].Root + "/poll.out");
        EXPECT_TRUE(poll->Wait(20, false)) << boards_[i].Name << " polling " << boards_[j].Name;
        EXPECT_EQ(poll->ExitStatus(), 0);
      }
    }
    for (const Board& b : boards_) {
      EXPECT_TRUE(fs::is_empty(b.Root + "/tin")) << "every session had its password";
      if (fs::exists(b.Root + "/in/21.1.100")) {
        EXPECT_FALSE(fs::is_empty(b.Root + "/in/21.1.100")) << "A's packet is in A's box";
      }
      const ProgramResult r = Run(PAIRNET_PATH, b, {"import"});
      EXPECT_EQ(r.Status, 0) << b.Name << ": " << r.Output;
    }
  }

 private:
  // binkd with its standard output and error in `log`.
  static std::unique_ptr<ChildProcess> Mailer(std::vector<std::string> args,
                                              const std::string& log) {
    args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" 2>&1", BINKD_PATH});
    return std::make_unique<ChildProcess>("/bin/sh", args, ChildProcess::InputFrom::kDevNull,
                                          ChildProcess::OutputTo::kFile, log);
  }

  // Each pair of boards has a password of its own.
  void WriteConfig(std::size_t i) {
    const Board& b = boards_[i];
    std::ofstream cfg(b.Root + "/binkd.cfg");
    cfg << "domain fidonet " << b.Root << "/out 21\naddress " << b.Address << "@fidonet\n"
        << "sysname \"" << b.Name << "\"\nsysop \"Sysop\"\nlocation \"here\"\n"
        << "nodeinfo 9600,TCP,BINKP\niport " << b.Port << "\ninbound " << b.Root << "/in\n"
        << "inbound-nonsecure " << b.Root << "/tin\nlog " << b.Root << "/binkd.log\nloglevel 4\n"
        << "pid-file " << b.Root << "/binkd.pid\n";
    std::ofstream ini(b.Door() + "/pairloom.ini");
    ini << "[board]\nname = " << b.Name << "\naddress = " << b.Address
        << "\n[mailer]\noutbound = " << b.Root << "/out\ninbound = " << b.Root << "/in\n[boards]\n";
    for (std::size_t j = 0; j < boards_.size(); ++j) {
      if (j == i) continue;
      const std::size_t low = std::min(i, j), high = std::max(i, j);
      cfg << "node " << boards_[j].Address << "@fidonet 127.0.0.1:" << boards_[j].Port << " pw"
          << low << high << "x";
      // B receives A's sessions in an inbound box of their own.
      if (i == 1 && j == 0) {
        fs::create_directories(b.Root + "/in/21.1.100");
        cfg << " - - " << b.Root << "/in/21.1.100";
      }
      cfg << "\n";
      ini << boards_[j].Address << " = " << boards_[j].Name << "\n";
    }
  }

  std::vector<Board> boards_;
};

// The processes still running whose command line names `text`.
int ProcessesNaming(const std::string& text) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = Slurp(entry.path().string() + "/cmdline");
    if (cmdline.find(text) != std::string::npos && std::to_string(::getpid()) != pid) ++count;
  }
  return count;
}

// The names of the members a board holds of another board.
std::vector<std::string> HeldNames(const Board& at, const std::string& of_board) {
  std::vector<std::string> names;
  for (const StoredRemote& r : StoredRemotes(Slurp(at.Door() + "/league.dat"))) {
    if (r.BoardName() == of_board) names.push_back(r.Person().Name());
  }
  return names;
}

// A caller's session in the real door on a board, driven step by step.
class DoorSession {
 public:
  DoorSession(const Board& b, const std::string& caller)
      : door_(WithDropFile(b, caller),
              {"-c", "cd \"$0\" && exec \"$1\" door.sys", b.Door(), PAIRLOOM_PATH}) {}
  // Types `keys`, then gives the output up to `marker`'s next appearance.
  std::string Step(const std::string& keys, const std::string& marker) {
    door_.Send(keys);
    const std::size_t from = seen_;
    for (int i = 0; i < 200 && door_.Output().find(marker, from) == std::string::npos; ++i) {
      door_.WaitForOutput(marker + "\x01", 0.05);  // reads for a moment
    }
    const std::size_t at = door_.Output().find(marker, from);
    EXPECT_NE(at, std::string::npos)
        << "no \"" << marker << "\" after: " << door_.Output().substr(from);
    seen_ = at == std::string::npos ? door_.Output().size() : at + marker.size();
    return door_.Output().substr(from, seen_ - from);
  }
  int Quit() {
    door_.Send("q");
    door_.CloseInput();
    return door_.Wait(10) ? door_.ExitStatus() : -1;
  }

 private:
  static const char* WithDropFile(const Board& b, const std::string& caller) {
    ParameterFields fields;
    fields.UserName = caller;
    fields.Gender = "F";
    std::ofstream(b.Door() + "/door.sys", std::ios::binary) << ParameterFileText(fields);
    return "/bin/sh";
  }

  ChildProcess door_;
  std::size_t seen_ = 0;
};

constexpr const char* kListPrompt = "Enter the number of the person to view, or \"0\" to exit.";

// The list a session shows for `key` (2 women, 3 men), from the main menu
// back to it: its lines.
std::vector<std::string> ListOf(DoorSession& session, char key) {
  const std::string out = session.Step(std::string(1, key), kListPrompt);
  std::vector<std::string> lines;
  for (std::size_t at = out.find("0- None\r\n"); at != std::string::npos;) {
    at = out.find("\r\n", at) + 2;
    const std::size_t end = out.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    lines.push_back(out.substr(at, end - at));
  }
  return lines;
}

std::string LineNaming(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return line;
  }
  return "";
}

// The members of that gender in a member file (without the caller's name).
int CountGender(const std::string& people, char gender, const std::string& except = "") {
  int count = 0;
  for (std::size_t n = 1; RecordAt(people, n).Present(); ++n) {
    count += RecordAt(people, n).Gender() == gender && RecordAt(people, n).Name() != except;
  }
  return count;
}

// True once process `pid` has ended (gone, or a zombie nobody collects).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  if (!std::getline(stat, fields)) return true;
  const std::size_t state = fields.rfind(") ");
  return state != std::string::npos && state + 2 < fields.size() &&
         (fields[state + 2] == 'Z' || fields[state + 2] == 'X');
}

// A test that dies without cleaning up (a crash, ctest's kill at its
// timeout) takes the servers it started with it: no mailer is left
// listening to trouble the next run.
TEST(LeagueMailerTest, AServerStartedByATestDiesWithIt) {
  int pids[2];
  ASSERT_EQ(::pipe(pids), 0);
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ChildProcess server("/bin/sleep", {"60"}, ChildProcess::InputFrom::kDevNull,
                        ChildProcess::OutputTo::kClosed);
    const pid_t pid = server.Pid();
    (void)!::write(pids[1], &pid, sizeof pid);
    ::_exit(0);  // no destructor runs
  }
  ::close(pids[1]);
  pid_t server = 0;
  ASSERT_EQ(::read(pids[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
  ::close(pids[0]);
  ::waitpid(test, nullptr, 0);
  for (int i = 0; i < 200 && !Ended(server); ++i) ::usleep(10000);
  EXPECT_TRUE(Ended(server)) << "the server outlived its test";
  if (!Ended(server)) ::kill(server, SIGKILL);
}

class LeagueTest : public ::testing::TestWithParam<int> {};

TEST_P(LeagueTest, MembersAndMessagesTravelBetweenRealMailers) {
#ifndef BINKD_PATH
  GTEST_SKIP() << "binkd is not installed (make deps installs it)";
#else
  WorkFolder work;
  {
    League league(work.Path(), GetParam());
    // Few members, so that every one of a gender is in the twelve of a list.
    for (std::size_t i = 0; i < league.size(); ++i) {
      ASSERT_EQ(league.Run(PAIRINIT_PATH, league[i], {}).Status, 0);
      std::vector<std::string> seed = {"seed", "6", "--seed", std::to_string(i + 1)};
      if (i == 1) seed.insert(seed.end(), {"--caller", "Kim Park", "--caller-gender", "F"});
      const ProgramResult seeded = league.Run(PAIRADMIN_PATH, league[i], seed);
      ASSERT_EQ(seeded.Status, 0) << seeded.Output;
    }
    league.Round();
    Board& a = league[0];
    Board& b = league[1];
    const std::string people_a = Slurp(a.Door() + "/people.dat");
    std::vector<std::string> names_a;
    for (std::size_t n = 1; n <= 6; ++n) names_a.push_back(RecordAt(people_a, n).Name());
    for (std::size_t i = 0; i < league.size(); ++i) {
      for (std::size_t j = 0; j < league.size(); ++j) {
        if (i == j) continue;
        EXPECT_EQ(HeldNames(league[i], league[j].Name).size(), 6u) << i << " of " << j;
      }
    }
    EXPECT_EQ(HeldNames(b, a.Name), names_a);
    const ProgramResult status = league.Run(PAIRNET_PATH, b, {"status"});
    EXPECT_NE(status.Output.find(
                  "Dragon's Lair (21:1/100)\n  members held: 6\n  newest packet: sequence"),
              std::string::npos)
        << status.Output;
    const std::string held_by_b = Slurp(b.Door() + "/league.dat");
    int phones = 0;
    for (std::size_t n = 1; n <= 6; ++n) {
      const std::string phone = RecordAt(people_a, n).Phone();
      if (phone.empty()) continue;
      ++phones;
      EXPECT_EQ(held_by_b.find(phone), std::string::npos) << "a phone number travelled";
    }
    EXPECT_GT(phones, 0) << "the seeded members have phone numbers to keep";

    // The premise: every man and every woman of the league fits in a list.
    int men = 0, women = 0;
    for (std::size_t i = 0; i < league.size(); ++i) {
      const std::string people = Slurp(league[i].Door() + "/people.dat");
      men += CountGender(people, 'M');
      women += CountGender(people, 'F', "Kim Park");
    }
    ASSERT_LE(men, 12);
    ASSERT_LE(women, 12);
    std::size_t man_a = 0, woman_a = 0;  // record numbers on A
    for (std::size_t n = 1; n <= 6; ++n) {
      if (!man_a && RecordAt(people_a, n).Gender() == 'M') man_a = n;
      if (!woman_a && RecordAt(people_a, n).Gender() == 'F') woman_a = n;
    }
    ASSERT_TRUE(man_a && woman_a) << "A has a man and a woman";
    const std::string man = names_a[man_a - 1], woman = names_a[woman_a - 1];

    // Kim Park on B: the women, then the men, A's man's profile and a message to him.
    {
      DoorSession kim(b, "Kim Park");
      kim.Step("", "[PAUSE]");  // her welcome message
      kim.Step(" ", transcript::kMenuLines[0]);
      const std::vector<std::string> women_list = ListOf(kim, '2');
      EXPECT_EQ(women_list.size(), static_cast<std::size_t>(women)) << "all, local and remote";
      EXPECT_NE(LineNaming(women_list, woman + "@Dragon's Lair"), "");
      kim.Step("0\r", transcript::kMenuLines[0]);
      const std::vector<std::string> men_list = ListOf(kim, '3');
      EXPECT_EQ(men_list.size(), static_cast<std::size_t>(men));
      if (league.size() == 3) {
        EXPECT_NE(LineNaming(men_list, "@Night Owl"), "") << "C's men too";
      }
      EXPECT_EQ(men_list[0].size(), LineNaming(men_list, "@Dragon's Lair").size()) << "one width";
      const std::string line = LineNaming(men_list, man + "@Dragon's Lair");
      ASSERT_NE(line, "");
      const std::string profile =
          kim.Step(std::to_string(std::atoi(line.c_str())) + "\r", "a message? (y/n):");
      EXPECT_NE(profile.find("  Name:         " + man + "\r\n  Board:        Dragon's Lair\r\n"),
                std::string::npos)
          << profile;
      EXPECT_NE(profile.find("Selection " + std::to_string(man_a) + ":"), std::string::npos);
      EXPECT_EQ(profile.find("Phone"), std::string::npos);
      EXPECT_EQ(profile.find(RecordAt(people_a, man_a).Phone()), std::string::npos);
      kim.Step("yHello from the other board!\rBye\r\r", "Message sent...");
      kim.Step("", kListPrompt);
      kim.Step("0\r", transcript::kMenuLines[0]);
      EXPECT_EQ(kim.Quit(), 0);
    }
    EXPECT_EQ(Slurp(b.Door() + "/league-out.dat").size(), 370u) << "queued by the door";

    // Next round: the message is in A's mailbox, whole; a woman retired on
    // A is gone from B's lists.
    ASSERT_EQ(league.Run(PAIRADMIN_PATH, a, {"retire", std::to_string(woman_a)}).Status, 0);
    league.Round();
    const std::string hyphens(79, '-');
    EXPECT_EQ(Slurp(a.Door() + "/dlog" + std::to_string(man_a) + ".dat"),
              hyphens +
                  "\r\nMessage from Kim Park@Lonely Hearts\r\n"
                  "          Hello from the other board!\r\n          Bye\r\n" +
                  hyphens + "\r\n");
    EXPECT_EQ(Slurp(b.Door() + "/league-out.dat"), "") << "sent once";
    std::vector<std::string> expected = names_a;
    expected.erase(expected.begin() + static_cast<long>(woman_a - 1));
    EXPECT_EQ(HeldNames(b, a.Name), expected);
    {
      DoorSession kim(b, "Kim Park");
      kim.Step("", "[PAUSE]");  // no mail this time
      kim.Step(" ", transcript::kMenuLines[0]);
      const std::vector<std::string> women_list = ListOf(kim, '2');
      EXPECT_EQ(women_list.size(), static_cast<std::size_t>(women - 1));
      EXPECT_EQ(LineNaming(women_list, woman + "@"), "") << "retired on A";
      kim.Step("0\r", transcript::kMenuLines[0]);
      EXPECT_EQ(kim.Quit(), 0);
    }
  }
  EXPECT_EQ(ProcessesNaming(work.Path()), 0) << "a binkd is left running";
#endif
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreeBoards, LeagueTest, ::testing::Values(2, 3));

}  // namespace
