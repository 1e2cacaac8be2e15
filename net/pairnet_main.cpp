// pairnet: swaps this board's members and messages with the other boards
// of a league through the board's mailer. Run by the board's event
// scheduler and by hand; works on the door's folder (the current one, or
// -C DIR).
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>

#include "doorkit/program_version.h"
#include "net/league_config.h"
#include "net/league_export.h"
#include "net/league_import.h"
#include "net/league_status.h"
#include "net/net_files.h"
#include "net/net_state.h"

namespace {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;
constexpr int kFileError = 3;

constexpr const char* kUsage =
    "usage: pairnet [-C DIR] export\n"
    "       pairnet [-C DIR] import\n"
    "       pairnet [-C DIR] status\n"
    "       pairnet --help | --version\n";

// The first word of the command line that is neither an option nor the
// folder of -C: the command asked for ("" for none).
std::string CommandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "-C" || word == "--directory") {
      ++i;
    } else if (!word.starts_with("-")) {
      return word;
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"pairnet: swaps members and messages with the other boards of a league", "pairnet"};
  app.require_subcommand(1);
  app.fallthrough();  // -C also after the command
  app.set_version_flag("--version", std::string("pairnet ") + kPairloomVersion);
  std::string folder;
  app.add_option("-C,--directory", folder, "Work on the door's files in DIR")->option_text("DIR");
  CLI::App* export_cmd = app.add_subcommand(
      "export", "Write a packet for every other board and hand it to the mailer");
  CLI::App* import_cmd =
      app.add_subcommand("import", "Check and file every packet the mailer received");
  CLI::App* status_cmd = app.add_subcommand("status", "Show the league as this board sees it");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const std::string command = CommandWord(argc, argv);
    if (!command.empty() && command != "export" && command != "import" && command != "status") {
      std::cerr << "pairnet: " << command << ": no such command\n" << kUsage;
    } else {
      std::cerr << "pairnet: " << e.what() << "\n" << kUsage;
    }
    return kUsageError;
  }

  int status = 0;
  try {
    if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::current_path(folder, ec);
      if (ec) FailOnFile(folder, "cannot change to this folder", ec.value());
    }
    if (*export_cmd) {
      LoadLeague();  // refused before anything is made in the folder
      const NetRunLock lock;
      status = RunExport(std::cout, std::cerr);
    } else if (*import_cmd) {
      LoadLeague();
      const NetRunLock lock;
      status = RunImport(std::cout, std::cerr);
    } else if (*status_cmd) {
      ShowStatus(std::cout);
    }
  } catch (const NetRefused& e) {
    std::cout.flush();
    std::cerr << "pairnet: " << e.what() << "\n";
    return kRefused;
  } catch (const NetFileError& e) {
    std::cout.flush();
    std::cerr << "pairnet: " << e.what() << "\n";
    return kFileError;
  }
  std::cout.flush();
  return std::cout ? status : kFileError;
}
