#include "fuzz/fuzz_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "door/door_run.h"
#include "doorkit/door_session.h"
#include "doorkit/file_system.h"
#include "fuzz/fuzz_platform.h"
#include "matching/question_record.h"
#include "members/person_record.h"

namespace {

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
  for (int q = 1; q <= MaxQuestion; q += 1 + answer)
    r.Answer(q) = static_cast<std::uint8_t>(answer);
  return r;
}

std::string ChainTxt() {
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

// The working folder, made once and entered for each session (the fuzzer
// itself keeps working in the folder it was started in); the descriptors
// open before the first session, which must be all that stay open.
struct Workplace {
  std::string folder;
  int home = -1;
  std::set<int> descriptors;

  Workplace() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    folder = std::string(base) + "/pairloom-fuzz-XXXXXX";
    home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::mkdtemp(folder.data()) == nullptr || home < 0) std::abort();
    descriptors = OpenDescriptors();
  }

  ~Workplace() {
    if (::chdir(folder.c_str()) == 0) Clear();
    if (::fchdir(home) != 0) return;
    ::rmdir(folder.c_str());
  }

  void Enter() const {
    if (::chdir(folder.c_str()) != 0) std::abort();
  }
  void Leave() const {
    if (::fchdir(home) != 0) std::abort();
  }

  static std::set<int> OpenDescriptors() {
    std::set<int> open;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return open;
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
    }
    open.erase(::dirfd(dir));
    ::closedir(dir);
    return open;
  }

  // Removes every file of the folder.
  static void Clear() {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) std::abort();
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.' &&
          (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0))) {
        continue;
      }
      ::unlink(entry->d_name);
    }
    ::closedir(dir);
  }

  // A session that ended the program in the middle of a file operation
  // may leave that file open; the process would have ended there.
  void CloseLeftovers() const {
    for (int fd : OpenDescriptors()) {
      if (descriptors.count(fd) == 0) ::close(fd);
    }
  }
};

Workplace& TheWorkplace() {
  static Workplace workplace;
  return workplace;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;  // a name the folder cannot hold: the door finds no such file
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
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

void RunSession(const std::map<std::string, std::string>& files, std::string_view keys,
                const std::string& drop_file) {
  Workplace& workplace = TheWorkplace();
  workplace.Enter();
  Workplace::Clear();
  for (const auto& [name, bytes] : files) WriteFile(name, bytes);
  FuzzPlatform platform(keys);
  InstallPlatform(&platform);
  InstallFileSystem(nullptr);
  try {
    RunDoor({drop_file});
  } catch (const ProgramEnded&) {
    // A run-time error report or an orderly end before the session.
  }
  workplace.CloseLeftovers();
  workplace.Leave();
  DoorSession.LogFile = -1;
  InstallPlatform(nullptr);
}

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
  RunSession(files, input.keys);
}
