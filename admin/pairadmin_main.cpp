// pairadmin: the sysop's tool for a board's member file and mailboxes.
// It works on the files in the current folder (or -C DIR), takes the
// door's locks so that it is safe while callers are on, and reports every
// problem on standard error naming the file, never by a run-time error.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include "admin/admin_error.h"
#include "admin/member_check.h"
#include "admin/member_listing.h"
#include "admin/member_retire.h"
#include "admin/member_seed.h"
#include "admin/member_show.h"
#include "doorkit/ascii_case.h"
#include "doorkit/program_version.h"
#include "members/person_record.h"

namespace {

// The exit codes: 2 for a command line that cannot be used, 3 for a failed file operation or
// failed output, 4 for a member that was not found. `check` returns the code CheckBoard gives it.
constexpr int kUsageError = 2;
constexpr int kFileError = 3;
constexpr int kNotFound = 4;

constexpr const char* kUsage =
    "usage: pairadmin [-C DIR] list [--gender F|M] [--format table|csv|json]\n"
    "       pairadmin [-C DIR] show N|NAME\n"
    "       pairadmin [-C DIR] check [--repair]\n"
    "       pairadmin [-C DIR] retire N|NAME\n"
    "       pairadmin [-C DIR] seed COUNT [--seed N] [--caller NAME] [--caller-gender F|M|blank]\n"
    "       pairadmin --help | --version\n";

// Keep this in step with the add_subcommand calls in main: a command missing here is refused
// before the parser sees it.
constexpr const char* kCommands[] = {"list", "show", "check", "retire", "seed"};

// The command word: the first argument that is neither an option nor the
// folder after -C; "" when there is none.
std::string CommandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The folder is a separate argument and would otherwise pass for the command. A joined form
    // such as --directory=DIR starts with a hyphen and is passed over below. No other option's
    // value is skipped, so those options belong after the command.
    if (arg == "-C" || arg == "--directory") {
      ++i;
      continue;
    }
    if (!arg.empty() && arg[0] != '-') return arg;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // Named here, so that the usage shows "pairadmin" however it was started.
  CLI::App app{"pairadmin: the sysop's tool for the door's member file and mailboxes", "pairadmin"};
  app.set_version_flag("--version", std::string("pairadmin ") + kPairloomVersion);
  app.require_subcommand(1);
  app.fallthrough();  // -C also after the command
  std::string folder;
  app.add_option("-C,--directory", folder, "Work on the board files in DIR")->option_text("DIR");

  std::string list_gender;
  std::string list_format = "table";
  CLI::App* list = app.add_subcommand("list", "List the members");
  list->add_option("--gender", list_gender, "Only females (F) or males (M)")
      ->check(CLI::IsMember({"F", "M"}, CLI::ignore_case));
  list->add_option("--format", list_format, "table (80 columns), csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));

  std::string show_which;
  CLI::App* show = app.add_subcommand("show", "Show one member's record and mailbox");
  show->add_option("member", show_which, "Record number or name")->required();

  bool repair = false;
  CLI::App* check = app.add_subcommand("check", "Check the member file and the mailboxes");
  check->add_flag("--repair", repair,
                  "Fix what is safe to fix, after writing a backup copy of people.dat");

  std::string retire_which;
  CLI::App* retire = app.add_subcommand(
      "retire", "Take a member out for good, after writing backup copies of what changes");
  retire->add_option("member", retire_which, "Record number or name")->required();

  SeedOptions seed;
  std::string caller_gender = "M";
  CLI::App* seed_cmd = app.add_subcommand("seed", "Add generated members, for a demo board");
  // The header takes one of the kMaxRecords places, hence the - 1. How much room the board really
  // has is checked in SeedMembers, once the file is read.
  seed_cmd->add_option("count", seed.Count, "How many members to add")
      ->required()
      ->check(CLI::Range(1L, kMaxRecords - 1));
  seed_cmd->add_option("--seed", seed.Seed, "The same seed gives the same members (default 1)");
  seed_cmd
      ->add_option("--caller", seed.Caller,
                   "Make the first new member this caller, with a welcome message")
      ->check([](const std::string& name) {
        // For CLI11 an empty string means the value is accepted, and other text is the error
        // message. The size is counted in bytes, so a letter that takes two bytes in UTF-8 counts
        // twice.
        return name.empty() || name.size() > 25 ? std::string("1 to 25 characters") : std::string();
      });
  seed_cmd->add_option("--caller-gender", caller_gender, "F, M, or blank (the door asks)")
      ->check(CLI::IsMember({"F", "M", "blank"}, CLI::ignore_case));

  const std::string command = CommandWord(argc, argv);
  // Tested before parsing so that the message can name the unknown word. With no command word the
  // parser decides, which lets --help and --version through and reports a missing command.
  if (!command.empty() && std::find(std::begin(kCommands), std::end(kCommands), command) ==
                              std::end(kCommands)) {
    std::cerr << "pairadmin: unknown command \"" << command << "\"\n" << kUsage;
    return kUsageError;
  }
  try {
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before the general one, or they would end as usage errors.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "pairadmin: " << e.what() << "\n" << kUsage;
    return kUsageError;
  }

  try {
    if (!folder.empty()) {
      std::error_code ec;
      // The commands open the board files by relative names, so the folder has to be changed
      // before any of them runs. The form with an error code is used so that a failure is reported
      // through Fail, with the folder's name.
      std::filesystem::current_path(folder, ec);
      if (ec) Fail(folder, "cannot change to this folder", ec.value());
    }
    if (*list) {
      const ListFormat format = list_format == "csv"    ? ListFormat::kCsv
                                : list_format == "json" ? ListFormat::kJson
                                                        : ListFormat::kTable;
      // 0 stands for no --gender given. The option's check accepts small letters too, so the
      // letter is raised here.
      ListMembers(std::cout,
                  list_gender.empty() ? 0 : AsciiUpper(list_gender[0]),
                  format);
    } else if (*show) {
      ShowMember(std::cout, show_which);
    } else if (*check) {
      return CheckBoard(std::cout, repair);
    } else if (*retire) {
      RetireMember(std::cout, retire_which);
    } else if (*seed_cmd) {
      seed.CallerGender =
          caller_gender == "blank" ? ' ' : AsciiUpper(caller_gender[0]);
      SeedMembers(std::cout, seed);
    }
  } catch (const NotFoundError& e) {
    // What the command printed so far, such as the name of a backup copy, comes out ahead of the
    // error message.
    std::cout.flush();
    std::cerr << "pairadmin: " << e.what() << "\n";
    return kNotFound;
  } catch (const AdminError& e) {
    std::cout.flush();
    std::cerr << "pairadmin: " << e.what() << "\n";
    return kFileError;
  }
  std::cout.flush();
  // The flush above brings out a late write error, such as a full disk, and the stream's state
  // then turns it into an exit code.
  return std::cout ? 0 : kFileError;
}
