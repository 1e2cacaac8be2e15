/*
 * Checks the member file and the mailboxes and gathers one line of text for each fault. FindFaults
 * judges an image in memory together with the mailbox files on disk. Repair changes that image,
 * writes back the changed records, removes stray mailboxes, and then runs FindFaults on the same
 * image, so its result is what the repair could not mend. The member file stays locked through all
 * of that.
 */
#include "admin/member_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "admin/admin_error.h"
#include "doorkit/cp437.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "admin/record_fields.h"
#include "doorkit/text_lines.h"
#include "members/retired_member.h"

namespace {

std::string Quoted(std::string_view bytes) {
  std::string quoted(1, '"');
  quoted += Cp437ToUtf8(bytes);
  quoted += '"';
  return quoted;
}
std::string RecordLabel(long n) { return "record " + std::to_string(n); }

bool HeaderIsInitializers(const PersonRecord& header) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&header);
  // Stops one byte short: the last byte is judged by the test of Reserved below.
  for (std::size_t i = 0; i + 1 < kPersonRecordSize; ++i) {
    if (bytes[i] != 0) return false;
  }
  return header.Reserved == 1;
}

// The byte is unsigned, so one upper bound is enough; 0 passes as a question left unanswered.
bool BadAnswer(std::uint8_t answer) { return answer > 4; }

// Only adds to `faults` and never stops early, so one record can give several lines. Record 0 is
// the header, hence the members' loop starts at 1.
void CheckRecords(const MemberFileImage& image, std::vector<std::string>& faults) {
  if (image.Count() == 0) {
    faults.push_back("people.dat: no header record (" + std::to_string(image.Length) +
                     " bytes): the door stores nothing of its callers; run pairinit");
  } else if (!HeaderIsInitializers(image.Records[0])) {
    faults.push_back(RecordLabel(0) +
                     ": the header is not the initializer's (321 bytes, all 0 but the last, 1)");
  }
  // Records are numbered from 0, so Count() is also the number of the partial one. A length of 700
  // holds records 0 and 1 (642 bytes) and leaves 58 bytes, reported as record 2 cut short.
  if (!image.Tail.empty()) {
    faults.push_back("people.dat: length " + std::to_string(image.Length) +
                     " is no multiple of 321: " + RecordLabel(image.Count()) + " is cut short (" +
                     std::to_string(image.Tail.size()) + " of 321 bytes)");
  }
  // The keys are views of the names inside the image, so the image must stay unchanged while the
  // map is in use.
  std::map<std::string_view, long> first_with_name;
  for (long n = 1; n < image.Count(); ++n) {
    const PersonRecord& r = image.Records[static_cast<std::size_t>(n)];
    for (const TextField& f : kTextFields) {
      if (LengthByte(r, f) > f.Capacity) {
        faults.push_back(RecordLabel(n) + ": " + f.Key + ": length byte " +
                         std::to_string(LengthByte(r, f)) + " is above the field's size " +
                         std::to_string(f.Capacity));
      }
    }
    // Collects all bad answers of a record into one fault, such as "3 is 7, 12 is 255".
    std::string answers;
    for (int q = 1; q <= kAnswerCount; ++q) {
      if (!BadAnswer(r.Answer(q))) continue;
      answers +=
          (answers.empty() ? "" : ", ") + std::to_string(q) + " is " + std::to_string(r.Answer(q));
    }
    if (!answers.empty()) faults.push_back(RecordLabel(n) + ": answers outside 0..4: " + answers);
    // A space or a zero byte counts as no gender given and is not reported. The byte goes through
    // unsigned char so that values above 127 print as 128 to 255 and not as negative numbers.
    if (r.Gender != 'F' && r.Gender != 'M' && r.Gender != ' ' && r.Gender != '\0') {
      faults.push_back(RecordLabel(n) + ": gender " + Quoted(std::string_view(&r.Gender, 1)) +
                       " (byte " + std::to_string(static_cast<unsigned char>(r.Gender)) +
                       ") is neither F nor M");
    }
    // Retired records are still checked for lengths, answers and gender above, but their names
    // neither clash with others nor count as taken.
    if (IsRetired(r)) continue;
    // emplace leaves an existing entry alone, so later namesakes are all reported against the
    // first: with one name in records 3, 5 and 9, both 5 and 9 point to 3.
    const auto [first, inserted] = first_with_name.emplace(r.Name.View(), n);
    if (!inserted) {
      faults.push_back(RecordLabel(n) + ": name " + Quoted(r.Name.View()) + " is also " +
                       RecordLabel(first->second) + "'s: " + RecordLabel(n) +
                       " can never log in (the lookup stops at " + RecordLabel(first->second) +
                       ")");
    }
  }
}

// "dlog", one digit or more, ".dat": leading zeros too, so that a name the
// door would never build can be reported.
bool LooksLikeMailbox(const std::string& name) {
  const std::size_t digits = kMailboxPrefix.size();
  // The size test asks for at least one character between prefix and suffix. The search then has
  // to meet its first non-digit exactly where the suffix begins: in "dlog12.dat" that is position
  // 6, which is 10 - 4, while "dlog1x2.dat" stops at 5 instead of 7.
  return name.size() > digits + kMailboxSuffix.size() && name.starts_with(kMailboxPrefix) &&
         name.ends_with(kMailboxSuffix) &&
         name.find_first_not_of("0123456789", digits) == name.size() - kMailboxSuffix.size();
}

// The files in the folder named like mailboxes, in the order of their
// numbers.
std::vector<std::string> MailboxFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (LooksLikeMailbox(name)) names.push_back(name);
  }
  if (ec) Fail(".", "cannot list the folder", ec.value());
  // A shorter name has the smaller number when there are no leading zeros, so "dlog9.dat" comes
  // before "dlog10.dat"; plain text order would turn them round.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

// The member whose mailbox the file is, or none: "dlog0.dat", a number past
// the last member, "dlog07.dat".
std::optional<long> MailboxOwner(const std::string& name, long count) {
  const std::optional<long> n = MailboxNumber(name);
  // `count` includes the header, so the last member is count - 1: with a count of 3, only 1 and 2
  // own a mailbox.
  if (!n || *n < 1 || *n >= count) return std::nullopt;
  return n;
}

std::string OfNoMember(long count) {
  return "a mailbox of no member (" +
         (count > 1 ? "the members are 1 to " + std::to_string(count - 1)
                    : std::string("there are no members")) +
         ")";
}

void CheckMailboxes(long count, std::vector<std::string>& faults) {
  for (const std::string& name : MailboxFiles()) {
    const std::optional<long> n = MailboxOwner(name, count);
    if (!n) {
      faults.push_back(name + ": " + OfNoMember(count));
      continue;
    }
    const std::optional<std::string> mail = ReadMailbox(*n);
    // The file may have gone between the listing and this read; then there is nothing to check.
    if (!mail) continue;
    const std::size_t ctrl_z = mail->find(kCtrlZ);
    // A Ctrl-Z as the very last byte hides nothing and is no fault. In a mailbox of 500 bytes with
    // the first Ctrl-Z at byte 120, the 379 bytes behind it are reported.
    if (ctrl_z != std::string::npos && ctrl_z + 1 < mail->size()) {
      faults.push_back(name + " (" + RecordLabel(*n) + "): a Ctrl-Z at byte " +
                       std::to_string(ctrl_z) + " cuts the mailbox early: the " +
                       std::to_string(mail->size() - ctrl_z - 1) +
                       " bytes after it are never shown");
    }
  }
}

// The mailboxes of no member that the repair removes. A member file
// without its header says nothing about who the members are: then none.
std::vector<std::string> StrayMailboxes(long count) {
  std::vector<std::string> strays;
  if (count < 1) return strays;
  for (const std::string& name : MailboxFiles()) {
    if (!MailboxOwner(name, count)) strays.push_back(name);
  }
  return strays;
}

// Removes a mailbox of no member under its exclusive lock, its messages
// kept in a backup copy first; says what it did.
std::string RemoveStrayMailbox(const std::string& name, long count) {
  // kReadWrite throws if the file has vanished since it was listed; kOpenOrCreate would make a new
  // stray.
  BoardFile file(name, BoardFile::Access::kReadWrite);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  const std::string bytes = file.ReadAt(0, static_cast<std::size_t>(file.Size()));
  const std::string kept =
      bytes.empty() ? std::string("it was empty")
                    : "its " + std::to_string(bytes.size()) + " bytes are kept in " +
                          KeepBoardBackup(name, bytes);
  // Comes after the backup, which throws when it fails, so messages are not removed without a
  // copy.
  RemoveBoardFile(name);
  return name + ": removed " + OfNoMember(count) + "; " + kept;
}

std::vector<std::string> FindFaults(const MemberFileImage& image) {
  std::vector<std::string> faults;
  CheckRecords(image, faults);
  CheckMailboxes(image.Count(), faults);
  return faults;
}

// Fixes what is safe in memory: clamps length bytes, clears answers
// outside 0..4, and drops the partial last record; says what it changed.
// Returns the numbers of the records changed.
std::vector<long> RepairImage(MemberFileImage& image, std::vector<std::string>& done) {
  std::vector<long> changed;
  for (long n = 1; n < image.Count(); ++n) {
    PersonRecord& r = image.Records[static_cast<std::size_t>(n)];
    bool touched = false;
    for (const TextField& f : kTextFields) {
      if (LengthByte(r, f) <= f.Capacity) continue;
      // The line is built before the byte is changed, as it names the old value too.
      done.push_back(RecordLabel(n) + ": " + f.Key + ": length byte " +
                     std::to_string(LengthByte(r, f)) + " set to " + std::to_string(f.Capacity));
      // Only the length byte changes, not the text behind it: 200 in a field of 40 becomes 40, and
      // the text is then the field's full 40 bytes.
      LengthByte(r, f) = static_cast<std::uint8_t>(f.Capacity);
      touched = true;
    }
    std::string cleared;
    for (int q = 1; q <= kAnswerCount; ++q) {
      if (!BadAnswer(r.Answer(q))) continue;
      cleared += (cleared.empty() ? "" : ", ") + std::to_string(q);
      r.Answer(q) = 0;
      touched = true;
    }
    if (!cleared.empty()) done.push_back(RecordLabel(n) + ": answers " + cleared + " cleared");
    if (touched) changed.push_back(n);
  }
  // A file too short for its header keeps its bytes: cutting would leave
  // nothing of it.
  if (!image.Tail.empty() && image.Count() > 0) {
    done.push_back("people.dat: cut the partial " + RecordLabel(image.Count()) + " (" +
                   std::to_string(image.Tail.size()) + " bytes)");
    image.Tail.clear();
  }
  return changed;
}

// Repairs people.dat under the exclusive lock; returns the faults left.
std::vector<std::string> Repair(std::ostream& out) {
  BoardFile file(kMemberFileName, BoardFile::Access::kReadWrite);
  const MemberFileWriteLock lock(file);
  MemberFileImage image = ReadMemberFile(file, false);
  // Taken before RepairImage alters the image, so the backup holds the file as it was found.
  const std::string original = FileBytes(image);
  std::vector<std::string> done;
  const std::vector<long> changed = RepairImage(image, done);
  // Uses the count of whole records, which RepairImage does not change: it drops only the partial
  // one.
  const std::vector<std::string> strays = StrayMailboxes(image.Count());
  if (done.empty() && strays.empty()) {
    out << "Nothing to repair.\n";
  } else {
    // Written before the first change to any file; a backup that fails throws and leaves
    // everything as it was.
    out << "Backup: " << KeepBoardBackup(kMemberFileName, original) << "\n";
    // Only the records that were changed are written, each at its own offset.
    for (const long n : changed) {
      file.WriteWholeAt(PersonRecordOffset(n), StoredBytes(image.Records[static_cast<std::size_t>(n)]));
    }
    // Cuts the partial record off the file, from 700 to 642 bytes in a file of two whole records;
    // without one the length stays the same. A tail is left only when there is no whole header,
    // and then the file is not cut.
    if (image.Tail.empty()) file.Truncate(PersonRecordOffset(image.Count()));
    // The member file's repair is flushed to the disk before the first mailbox is removed.
    file.Sync();
    // Still under the member file's lock, so no caller registers meanwhile
    // and takes the number of a mailbox being removed.
    for (const std::string& name : strays) done.push_back(RemoveStrayMailbox(name, image.Count()));
    // Brings the length in line with the repaired image, since the fault lines print it.
    image.Length = PersonRecordOffset(image.Count()) + static_cast<off_t>(image.Tail.size());
    for (const std::string& line : done) out << "Repaired " << line << "\n";
  }
  // Looks at the mailboxes on disk anew, so removed strays are gone from the list, while a Ctrl-Z
  // in the middle of a mailbox is still reported.
  return FindFaults(image);
}

}  // namespace

int CheckBoard(std::ostream& out, bool repair) {
  // Either way these are the faults that still stand, so the count and the exit status describe
  // the board after a repair.
  const std::vector<std::string> faults = repair ? Repair(out) : FindFaults(ReadPeople());
  for (const std::string& fault : faults) out << (repair ? "Not repaired: " : "") << fault << "\n";
  if (faults.empty()) {
    out << "No faults found.\n";
  } else {
    out << faults.size() << (faults.size() == 1 ? " fault" : " faults") << " found.\n";
  }
  return faults.empty() ? 0 : 1;
}
