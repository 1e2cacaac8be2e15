/*
 * Appends generated members to the member file and leaves some mail among them. One generator,
 * started from the seed, drives camps, names, personal info, answers and notes, so the order of
 * the draws is part of the result. Checks come first; then the records are built in memory, their
 * mailboxes emptied, the records written in one piece, and the mail left last, for members already
 * in the file. The write lock is taken before the file is read and held to the end, so the numbers
 * worked out from its length stay right.
 */
#include "admin/member_seed.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/admin_error.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "members/person_record.h"
#include "members/retired_member.h"

namespace {

// SplitMix64: small, and the same numbers on every machine for a seed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // `n` must be above zero; the result runs from 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Both ends can come up: Between(2, 3) is 2 + Below(2), so 2 or 3. `high` must not be below
  // `low`.
  int Between(int low, int high) { return low + Below(high - low + 1); }
  // The shift leaves 53 bits, which a double holds exactly, and the divisor is 2 to the 53rd, so
  // the result is at least 0 and stays below 1. A test such as `Unit() < 1.0` therefore holds for
  // every draw.
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  template <std::size_t N>
  std::string_view Pick(const std::string_view (&list)[N]) {
    return list[Below(static_cast<int>(N))];
  }

 private:
  std::uint64_t state_;
};

// Pick takes the length from the array, so these lists can grow without other changes, but a new
// length changes what an existing seed produces.
constexpr std::string_view kWomen[] = {
    "Ada",   "Alma",  "Anna",  "Bea",   "Carla", "Clara", "Dora",  "Edith", "Elsa",  "Emma",
    "Eva",   "Frida", "Greta", "Hanna", "Ida",   "Ilse",  "Iris",  "Jana",  "Julia", "Karin",
    "Lara",  "Lena",  "Lina",  "Lotte", "Maria", "Marta", "Mia",   "Nina",  "Nora",  "Olga",
    "Paula", "Rita",  "Rosa",  "Ruth",  "Sara",  "Selma", "Sofia", "Tilda", "Vera",  "Zoe"};
constexpr std::string_view kMen[] = {
    "Adam", "Albin", "Anton", "Arne", "Bruno",  "Carl", "Dirk",  "Emil",  "Erik",   "Felix",
    "Finn", "Frank", "Georg", "Hans", "Hugo",   "Igor", "Ivan",  "Jakob", "Jonas",  "Karl",
    "Lars", "Leo",   "Lukas", "Max",  "Moritz", "Nils", "Oskar", "Otto",  "Paul",   "Peter",
    "Rolf", "Rudi",  "Sam",   "Sven", "Theo",   "Timo", "Tom",   "Ulf",   "Viktor", "Walter"};
constexpr std::string_view kLastNames[] = {
    "Abbott", "Baker",   "Berg",  "Brandt", "Carter", "Dahl",   "Decker", "Engel",
    "Falk",   "Fischer", "Frost", "Garner", "Graf",   "Hahn",   "Hale",   "Holm",
    "Jansen", "Keller",  "Kline", "Krause", "Lang",   "Lind",   "Lorenz", "Marsh",
    "Meyer",  "Moss",    "Nagel", "Nash",   "Olsen",  "Parker", "Pohl",   "Quist",
    "Reed",   "Roth",    "Sauer", "Shaw",   "Stone",  "Strand", "Thorne", "Vogel",
    "Wade",   "Weber",   "West",  "Wolf",   "Young",  "Ziegler"};
constexpr std::string_view kHair[] = {"black", "brown", "blond", "red",  "auburn",
                                      "grey",  "white", "dark",  "fair", "none"};
constexpr std::string_view kEyes[] = {"brown", "blue", "green", "grey", "hazel", "amber"};
constexpr std::string_view kSkin[] = {"fair", "light", "olive", "tan", "brown", "dark", "freckled"};
constexpr std::string_view kLikes[] = {
    "Likes long walks",     "Loves old movies",   "Plays chess",        "Bakes bread",
    "Rides a bike to work", "Collects records",   "Keeps two cats",     "Hikes in the hills",
    "Reads sci-fi",         "Builds model ships", "Sings in a choir",   "Grows tomatoes",
    "Writes BASIC games",   "Runs marathons",     "Paints watercolors", "Fixes old radios"};
constexpr std::string_view kSeeks[] = {
    "and seeks a good talker.",   "and wants someone to laugh with.", "and hopes to meet you.",
    "and looks for a pen pal.",   "and needs a dance partner.",       "and is new in town.",
    "and enjoys quiet evenings.", "and seeks an honest heart."};
constexpr std::string_view kNotes[] = {"Hi! Your profile made me smile.",
                                       "We seem to like the same things.",
                                       "Want to chat on the board sometime?",
                                       "Loved your description!",
                                       "Any good books to recommend?",
                                       "I'm on most evenings after eight.",
                                       "Our answers match a lot.",
                                       "Say hello back if you like."};

// Answers fall into camps: each camp has a typical answer to every question
// (mostly 1 or 4), and every camp has an opposite whose typical answers are
// mirrored (5 - a). A member keeps the camp's answer with a chance of its
// own and answers at random otherwise, so members of one camp score high
// against each other, opposite camps low, and unrelated camps in between.
constexpr int kCampPairs = 3;

// Rows 2c and 2c + 1 are a pair of opposites. Columns count from 0 while questions count from 1,
// so question q is in column q - 1.
struct Camps {
  std::uint8_t Typical[2 * kCampPairs][MaxQuestion];
};

Camps MakeCamps(Random& random) {
  Camps camps{};
  for (int c = 0; c < kCampPairs; ++c) {
    for (int q = 0; q < MaxQuestion; ++q) {
      // About 85 in 100 answers are 1 or 4 and the rest 2 or 3. Mirroring stays within 1 to 4: a 4
      // becomes 1, and a 2 becomes 3.
      const int answer = random.Unit() < 0.85 ? (random.Below(2) ? 4 : 1) : random.Between(2, 3);
      camps.Typical[2 * c][q] = static_cast<std::uint8_t>(answer);
      camps.Typical[2 * c + 1][q] = static_cast<std::uint8_t>(5 - answer);
    }
  }
  return camps;
}

// `keep` is the chance of copying the camp's answer, not the share that ends up equal to it: a
// random answer hits the typical one a quarter of the time. With `keep` at 0.4 about 0.4 + 0.6 /
// 4, or 55 in 100, agree.
void FillAnswers(PersonRecord& r, const std::uint8_t* typical, double keep, Random& random) {
  for (int q = 1; q <= MaxQuestion; ++q) {
    r.Answer(q) =
        random.Unit() < keep ? typical[q - 1] : static_cast<std::uint8_t>(random.Between(1, 4));
  }
}

void FillPersonalInfo(PersonRecord& r, Random& random) {
  r.Phone.Assign("555-" + std::to_string(random.Between(1000, 9999)));
  const bool woman = r.Gender == 'F';
  // The height in inches also sets the weight below. A man of 70 inches is written as 5'10" and
  // gets 70 * 3 - 45 = 165, moved by -15 to 30, so 150 to 195 lb.
  const int inches = woman ? random.Between(59, 70) : random.Between(64, 77);
  r.Height.Assign(std::to_string(inches / 12) + "'" + std::to_string(inches % 12) + "\"");
  // Roughly in proportion to the height, give or take.
  r.Weight.Assign(
      std::to_string(inches * (woman ? 2 : 3) - (woman ? 0 : 45) + random.Between(-15, 30)) +
      " lb");
  r.HairColor.Assign(random.Pick(kHair));
  r.EyeColor.Assign(random.Pick(kEyes));
  r.SkinColor.Assign(random.Pick(kSkin));
  r.Age.Assign(std::to_string(random.Between(18, 72)));
  // The longest pair of phrases makes 20 + 1 + 32 = 53 characters, within the 80 of the field;
  // longer phrases have to keep to that.
  r.Description.Assign(std::string(random.Pick(kLikes)) + " " + std::string(random.Pick(kSeeks)));
}

// Draws until a name is new to `taken`, and reserves it there by the same insert. The first 20
// tries use a first and a last name, which gives 40 * 46 = 1,840 names for each gender; later
// tries add a middle initial, as in "Ada K. Berg", so that a crowded board still finds free ones.
std::string NewName(char gender, std::set<std::string>& taken, Random& random) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name(gender == 'F' ? random.Pick(kWomen) : random.Pick(kMen));
    if (attempt >= 20) {
      name += ' ';
      name += static_cast<char>('A' + random.Below(26));
      name += '.';
    }
    name += ' ';
    name += random.Pick(kLastNames);
    if (taken.insert(name).second) return name;
  }
  Fail(kMemberFileName, "no unused name left to give a new member");
}

std::string FirstName(const std::string& name) { return name.substr(0, name.find(' ')); }

}  // namespace

void SeedMembers(std::ostream& out, const SeedOptions& options) {
  Random random(options.Seed);
  const Camps camps = MakeCamps(random);
  BoardFile file(kMemberFileName, BoardFile::Access::kReadWrite);
  const MemberFileWriteLock lock(file);
  const MemberFileImage image = ReadMemberFile(file, false);
  if (image.Count() == 0) Fail(kMemberFileName, "no header record; run pairinit first");
  // Bytes left over after the last whole record lie where the first new record would go, so the
  // append is refused.
  if (!image.Tail.empty()) {
    Fail(kMemberFileName, "its length is no multiple of 321; run pairadmin check --repair first");
  }
  // Record 0 is the header and is counted too, so the count is also the number of the first new
  // member.
  const long first = image.Count();
  // The limit includes the header: on a file with nothing else `first` is 1, and a COUNT of
  // kMaxRecords - 1 just fits.
  if (options.Count < 1 || first + options.Count > kMaxRecords) {
    Fail(kMemberFileName, "room for " + std::to_string(kMaxRecords - first) + " more members, not " +
                          std::to_string(options.Count));
  }
  std::set<std::string> taken;
  for (const PersonRecord& r : image.Records) taken.insert(r.Name.Text());
  if (!options.Caller.empty() && taken.count(options.Caller) > 0) {
    Fail(kMemberFileName, "a member named \"" + options.Caller + "\" exists already");
  }
  // Reserved before any name is drawn, so no generated member gets the caller's name. Without a
  // caller this adds an empty string, which no generated name equals.
  taken.insert(options.Caller);

  std::vector<PersonRecord> added(static_cast<std::size_t>(options.Count));
  std::string bytes;
  for (long i = 0; i < options.Count; ++i) {
    PersonRecord& r = added[static_cast<std::size_t>(i)];
    const bool caller = i == 0 && !options.Caller.empty();
    r.Gender = caller ? options.CallerGender : (random.Below(2) ? 'F' : 'M');
    r.Name.Assign(caller ? options.Caller : NewName(r.Gender, taken, random));
    FillPersonalInfo(r, random);
    // The demo caller sits close to the first camp, so every kind of match
    // shows up in its lists.
    const int camp = caller ? 0 : random.Below(2 * kCampPairs);
    // Other members keep between 0.4 and just under 1.0 of their camp's answers, so some camps'
    // members match closely and others loosely.
    FillAnswers(r, camps.Typical[camp], caller ? 0.9 : 0.4 + 0.6 * random.Unit(), random);
    bytes += StoredBytes(r);
  }
  // As at registration, a new member starts with an empty mailbox: emptied
  // while the lock keeps the new numbers unknown to every session.
  for (long n = first; n < first + options.Count; ++n) EmptyMailbox(n);
  // By now every mailbox has been emptied; a failure there leaves the member file without the new
  // records.
  file.WriteWholeAt(PersonRecordOffset(first), bytes);
  file.Sync();
  const long end = first + options.Count;
  const auto name_of = [&](long n) {
    return n < first ? image.Records[static_cast<std::size_t>(n)].Name.Text()
                     : added[static_cast<std::size_t>(n - first)].Name.Text();
  };
  int messages = 0;
  // The welcome comes from the member after the caller, so it takes at least two new members.
  if (!options.Caller.empty() && options.Count > 1) {
    const std::string sender = name_of(first + 1);
    AppendToMailboxWhole(
        first, MessageBlock(sender, {"Welcome to the board, " + FirstName(options.Caller) + "!",
                                     "Try the match lists (2 and 3) and the",
                                     "Client-Viewer (6). Write back any time!"}));
    ++messages;
  }
  // A few notes between members, never to the caller (whose mailbox holds
  // the welcome alone) nor to a retired member.
  const long from = options.Caller.empty() ? 1 : first + 1;
  // A COUNT of 50 gives 50 / 10 + 1 = 6 notes, and from 190 on the cap of 20 holds. Fewer than two
  // members to choose from gives none, which the choice of a sender below relies on.
  const int notes =
      end - from >= 2 ? static_cast<int>(std::min<long>(20, options.Count / 10 + 1)) : 0;
  for (int k = 0; k < notes; ++k) {
    const long to = from + random.Below(static_cast<int>(end - from));
    long by = from + random.Below(static_cast<int>(end - from));
    // Nobody writes to themselves: the next member sends instead, or the first in the range when
    // there is no next. With `from` 1 and `end` 4, a note from 3 to 3 comes from 1.
    if (by == to) by = to + 1 < end ? to + 1 : from;
    const auto retired = [&](long n) {
      return n < first && IsRetired(image.Records[static_cast<std::size_t>(n)]);
    };
    // The note is dropped rather than drawn again, so `messages` can end up below `notes`.
    if (retired(to) || retired(by)) continue;
    std::vector<std::string> body = {std::string(random.Pick(kNotes))};
    if (random.Below(2)) body.emplace_back(random.Pick(kNotes));
    AppendToMailboxWhole(to, MessageBlock(name_of(by), body));
    ++messages;
  }
  out << "Added members " << first << " to " << end - 1 << " (seed " << options.Seed << ")";
  if (!options.Caller.empty()) out << ", member " << first << " is " << options.Caller;
  out << "; " << messages << (messages == 1 ? " message" : " messages") << " left.\n";
}
