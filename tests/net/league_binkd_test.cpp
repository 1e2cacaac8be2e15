// Boards of a league on this machine, each its own folder with a door, a
// pairloom.ini and a real binkd listening on a free loopback port, with a
// session password for every pair: seeded members travel to every other
// board, a retired member is gone there after the next round, and a
// message queued on one board lands whole in the addressee's mailbox on
// another. No binkd is left running afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/net/league_folder.h"
#include "tests/support/child_process.h"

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
      b.Port = FreePort();
      for (const char* sub : {"door", "out", "in", "tin"}) fs::create_directories(b.Root + "/" + sub);
      boards_.push_back(std::move(b));
    }
    for (std::size_t i = 0; i < boards_.size(); ++i) WriteConfig(i);
    for (Board& b : boards_) {
      b.Mailer = Mailer({"-s", "-C", b.Root + "/binkd.cfg"}, b.Root + "/binkd.out");
    }
    for (const Board& b : boards_) {
      for (int tries = 0; tries < 500 && !Accepts(b.Port); ++tries) ::usleep(10000);
      EXPECT_TRUE(Accepts(b.Port)) << b.Name << "'s binkd does not listen";
    }
  }
  ~League() {
    for (Board& b : boards_) {
      b.Mailer->Signal(SIGTERM);
      b.Mailer->Wait(5, false);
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
      const ProgramResult r = Run(PAIRNET_PATH, b, {"import"});
      EXPECT_EQ(r.Status, 0) << b.Name << ": " << r.Output;
    }
  }

 private:
  // binkd with its standard output and error in `log`.
  static std::unique_ptr<ChildProcess> Mailer(std::vector<std::string> args, const std::string& log) {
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
    ini << "[board]\nname = " << b.Name << "\naddress = " << b.Address << "\n[mailer]\noutbound = "
        << b.Root << "/out\ninbound = " << b.Root << "/in\n[boards]\n";
    for (std::size_t j = 0; j < boards_.size(); ++j) {
      if (j == i) continue;
      const std::size_t low = std::min(i, j), high = std::max(i, j);
      cfg << "node " << boards_[j].Address << "@fidonet 127.0.0.1:" << boards_[j].Port << " pw"
          << low << high << "x\n";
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

class LeagueTest : public ::testing::TestWithParam<int> {};

TEST_P(LeagueTest, MembersAndMessagesTravelBetweenRealMailers) {
#ifndef BINKD_PATH
  GTEST_SKIP() << "binkd is not installed (make deps installs it)";
#else
  WorkFolder work;
  {
    League league(work.Path(), GetParam());
    for (std::size_t i = 0; i < league.size(); ++i) {
      ASSERT_EQ(league.Run(PAIRINIT_PATH, league[i], {}).Status, 0);
      const ProgramResult seed =
          league.Run(PAIRADMIN_PATH, league[i], {"seed", "12", "--seed", std::to_string(i + 1)});
      ASSERT_EQ(seed.Status, 0) << seed.Output;
    }
    league.Round();
    Board& a = league[0];
    Board& b = league[1];
    const std::string people_a = Slurp(a.Door() + "/people.dat");
    std::vector<std::string> names_a;
    for (std::size_t n = 1; n <= 12; ++n) names_a.push_back(RecordAt(people_a, n).Name());
    for (std::size_t i = 0; i < league.size(); ++i) {
      for (std::size_t j = 0; j < league.size(); ++j) {
        if (i == j) continue;
        EXPECT_EQ(HeldNames(league[i], league[j].Name).size(), 12u) << i << " of " << j;
      }
    }
    EXPECT_EQ(HeldNames(b, a.Name), names_a);
    const ProgramResult status = league.Run(PAIRNET_PATH, b, {"status"});
    EXPECT_NE(status.Output.find("Dragon's Lair (21:1/100)\n  members held: 12\n  newest packet: sequence"),
              std::string::npos)
        << status.Output;
    const std::string held_by_b = Slurp(b.Door() + "/league.dat");
    int phones = 0;
    for (std::size_t n = 1; n <= 12; ++n) {
      const std::string phone = RecordAt(people_a, n).Phone();
      if (phone.empty()) continue;
      ++phones;
      EXPECT_EQ(held_by_b.find(phone), std::string::npos) << "a phone number travelled";
    }
    EXPECT_GT(phones, 0) << "the seeded members have phone numbers to keep";

    // A member retired on A is gone from B after the next round; a message
    // queued on B reaches A's member 5.
    ASSERT_EQ(league.Run(PAIRADMIN_PATH, a, {"retire", "3"}).Status, 0);
    std::ofstream(b.Door() + "/league-out.dat", std::ios::binary)
        << QueueRecord(kBoardA, 5, names_a[4], "Kim Park", {"Hello from the other board!", "Bye"});
    league.Round();
    std::vector<std::string> expected = names_a;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(HeldNames(b, a.Name), expected);
    const std::string hyphens(79, '-');
    EXPECT_EQ(Slurp(a.Door() + "/dlog5.dat"),
              hyphens + "\r\nMessage from Kim Park@Lonely Hearts\r\n"
                        "          Hello from the other board!\r\n          Bye\r\n" +
                  hyphens + "\r\n");
    EXPECT_EQ(Slurp(b.Door() + "/league-out.dat"), "") << "sent once";
  }
  EXPECT_EQ(ProcessesNaming(work.Path()), 0) << "a binkd is left running";
#endif
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreeBoards, LeagueTest, ::testing::Values(2, 3));

}  // namespace
