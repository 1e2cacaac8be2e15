/*
 * Turns the parsed settings file into a LeagueSettings, or into a message naming the first problem
 * met. ReadLeagueSettings looks for [boards] first, then collects the keys of [board] and
 * [mailer], and last walks the entries of [boards], checking each against this board and the
 * entries before it. The helpers report a problem by returning false or a non-empty text, and the
 * first one ends the reading. The result grows in a local and is handed over only at the end.
 */
#include "members/league_settings.h"

#include "doorkit/ascii_case.h"

namespace {

// The texts of the refusals are built by appending to a string that
// begins them (GCC 12 at -O3 wrongly reports overlapping copies inside
// `"text" + std::string`, its bug 105329).
std::string LinePrefix(int line) {
  std::string text = "line ";
  text += std::to_string(line);
  text += ": ";
  return text;
}

std::string Bracketed(std::string_view section) {
  std::string text = "[";
  text += section;
  text += "]";
  return text;
}

// Reads one number of an address: decimal digits only, 0..65535.
bool ParsePart(std::string_view text, std::uint16_t& out) {
  // Five digits are enough for 65535 and keep `value` at 99999 or less, so the sum below cannot
  // overflow. Leading zeros count towards the five: "00100" reads as 100, while "000100" is
  // refused.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  out = static_cast<std::uint16_t>(value);
  return true;
}

// Empty when the board name is good, else what is wrong with it.
std::string BoardNameProblem(std::string_view name) {
  if (name.empty()) return "the board name is empty";
  if (name.size() > kMaxBoardName) {
    std::string text = "the board name \"";
    text += name;
    text += "\" is longer than " + std::to_string(kMaxBoardName) + " characters";
    return text;
  }
  for (char c : name) {
    // Where char is signed, bytes from 128 up would be negative and pass for control characters;
    // the cast keeps them allowed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return "the board name holds a control character";
  }
  return "";
}

// The one section called `name`, or nullptr; `error` set when the file
// has it twice.
bool FindSection(const SettingsFile& settings, std::string_view name, const SettingsSection*& found,
                 std::string& error) {
  found = nullptr;
  // The search goes on after a match, so that a second section of the name is noticed. Finding
  // none is no error: the result is true with `found` null.
  for (const SettingsSection& s : settings.sections) {
    if (!AsciiSameIgnoringCase(s.name, name)) continue;
    if (found != nullptr) {
      error = LinePrefix(s.line) + Bracketed(name) + " is given twice (first on line " +
              std::to_string(found->line) + ")";
      return false;
    }
    found = &s;
  }
  return true;
}

// The settings of section `section`, each key one of `keys` and given
// once; `error` set on a key it does not know, one given twice or one
// missing.
struct KnownKey {
  const char* key;
  // Null until CollectKeys meets the key, which is how repeats and missing keys are told.
  // Afterwards it points into the SettingsFile, which must outlive it.
  const Setting* setting = nullptr;
};

bool CollectKeys(const SettingsFile& settings, std::string_view section, KnownKey* keys,
                 std::size_t key_count, std::string& error) {
  const SettingsSection* s = nullptr;
  if (!FindSection(settings, section, s, error)) return false;
  // A missing section is read as one without settings, so its first key is reported: "[board]:
  // name is missing". Being a const lvalue like s->settings, this vector lets the loop run over
  // the original; a temporary in its place would make the loop run over a copy and leave the
  // stored pointers dangling.
  static const std::vector<Setting> kNoSettings;
  for (const Setting& setting : s != nullptr ? s->settings : kNoSettings) {
    KnownKey* known = nullptr;
    for (std::size_t i = 0; i < key_count; ++i) {
      if (AsciiSameIgnoringCase(setting.key, keys[i].key)) known = &keys[i];
    }
    if (known == nullptr) {
      error =
          LinePrefix(setting.line) + Bracketed(section) + " has no setting \"" + setting.key + "\"";
      return false;
    }
    if (known->setting != nullptr) {
      error = LinePrefix(setting.line) + known->key + " is given twice in " + Bracketed(section) +
              " (first on line " + std::to_string(known->setting->line) + ")";
      return false;
    }
    known->setting = &setting;
  }
  // Waits for the end of the loop because the keys may come in any order. Once this passes, no
  // `setting` in the table is null, and callers dereference them unchecked.
  for (std::size_t i = 0; i < key_count; ++i) {
    if (keys[i].setting == nullptr) {
      error = Bracketed(section) + ": " + keys[i].key + " is missing";
      return false;
    }
  }
  return true;
}

bool ReadFolder(const Setting& setting, std::string& out, std::string& error) {
  // Testing for empty comes first because front() needs at least one character. Whether the folder
  // exists is not looked at.
  if (setting.value.empty() || setting.value.front() != '/') {
    error =
        LinePrefix(setting.line) + setting.key + " must be an absolute folder (it begins with /)";
    return false;
  }
  out = setting.value;
  return true;
}

// `text` is passed apart from `setting` because the address is the value in [board] but the key in
// [boards]; `setting` supplies the line number.
bool ReadAddress(const Setting& setting, std::string_view text, FtnAddress& out,
                 std::string& error) {
  if (!ParseFtnAddress(text, out)) {
    error = LinePrefix(setting.line) + "\"" + std::string(text) +
            "\" is not an address zone:net/node (numbers 0 to 65535, the zone at least 1)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseFtnAddress(std::string_view text, FtnAddress& out) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  // A slash before the colon would make the length slash - colon - 1 wrap round. Extra marks end
  // up inside a part and fail its digit check: "21:1/100.5" gives the node text "100.5".
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return false;
  }
  FtnAddress a;
  if (!ParsePart(text.substr(0, colon), a.Zone) ||
      !ParsePart(text.substr(colon + 1, slash - colon - 1), a.Net) ||
      !ParsePart(text.substr(slash + 1), a.Node) || a.Zone < 1) {
    return false;
  }
  out = a;
  return true;
}

std::string FormatFtnAddress(const FtnAddress& a) {
  return std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node);
}

bool operator==(const FtnAddress& a, const FtnAddress& b) {
  return a.Zone == b.Zone && a.Net == b.Net && a.Node == b.Node;
}

// The pointer leads into Boards, so it goes stale when that vector changes or the settings are
// cleared.
const LeagueBoard* LeagueSettings::BoardAt(const FtnAddress& address) const {
  for (const LeagueBoard& board : Boards) {
    if (board.Address == address) return &board;
  }
  return nullptr;
}

LeagueStatus ReadLeagueSettings(const SettingsFile& settings, LeagueSettings& out,
                                std::string& error) {
  const SettingsSection* boards = nullptr;
  // Comes before the other sections, so that mistakes in [board] or [mailer] do not count on a
  // board without league entries.
  if (!FindSection(settings, "boards", boards, error)) return LeagueStatus::kBad;
  if (boards == nullptr || boards->settings.empty()) return LeagueStatus::kNone;

  LeagueSettings league;
  // The order here fixes the indices used below: 0 is the name, 1 the address.
  KnownKey board_keys[] = {{"name"}, {"address"}};
  if (!CollectKeys(settings, "board", board_keys, 2, error)) return LeagueStatus::kBad;
  const Setting& name = *board_keys[0].setting;
  if (const std::string problem = BoardNameProblem(name.value); !problem.empty()) {
    error = LinePrefix(name.line) + problem;
    return LeagueStatus::kBad;
  }
  league.BoardName = name.value;
  const Setting& address = *board_keys[1].setting;
  if (!ReadAddress(address, address.value, league.Address, error)) return LeagueStatus::kBad;

  KnownKey mailer_keys[] = {{"outbound"}, {"inbound"}};
  if (!CollectKeys(settings, "mailer", mailer_keys, 2, error) ||
      !ReadFolder(*mailer_keys[0].setting, league.Outbound, error) ||
      !ReadFolder(*mailer_keys[1].setting, league.Inbound, error)) {
    return LeagueStatus::kBad;
  }

  for (const Setting& entry : boards->settings) {
    LeagueBoard board;
    board.Line = entry.line;
    if (!ReadAddress(entry, entry.key, board.Address, error)) return LeagueStatus::kBad;
    if (board.Address == league.Address) {
      error =
          LinePrefix(entry.line) + FormatFtnAddress(board.Address) + " is this board's own address";
      return LeagueStatus::kBad;
    }
    if (const std::string problem = BoardNameProblem(entry.value); !problem.empty()) {
      error = LinePrefix(entry.line) + problem;
      return LeagueStatus::kBad;
    }
    board.Name = entry.value;
    if (AsciiSameIgnoringCase(board.Name, league.BoardName)) {
      error = LinePrefix(entry.line) + "\"" + board.Name + "\" is this board's own name";
      return LeagueStatus::kBad;
    }
    // Compares with the boards accepted so far, so the later entry is refused and the earlier
    // one's line is quoted. An entry that repeats both address and name of one board is reported
    // by its address.
    for (const LeagueBoard& earlier : league.Boards) {
      std::string repeated;
      if (earlier.Address == board.Address) {
        repeated = FormatFtnAddress(board.Address);
      } else if (AsciiSameIgnoringCase(earlier.Name, board.Name)) {
        repeated = "\"" + board.Name + "\"";
      }
      if (!repeated.empty()) {
        error = LinePrefix(entry.line) + repeated + " is given twice in [boards] (first on line " +
                std::to_string(earlier.Line) + ")";
        return LeagueStatus::kBad;
      }
    }
    league.Boards.push_back(std::move(board));
  }
  // Reached only when all entries passed, so `out` is unchanged on kBad.
  out = std::move(league);
  return LeagueStatus::kConfigured;
}
