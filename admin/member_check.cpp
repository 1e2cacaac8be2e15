#include "admin/member_check.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "admin/admin_error.h"
#include "doorkit/cp437.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "admin/record_fields.h"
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
  for (std::size_t i = 0; i + 1 < kPersonRecordSize; ++i) {
    if (bytes[i] != 0) return false;
  }
  return header.Reserved == 1;
}

bool BadAnswer(std::uint8_t answer) { return answer > 4; }

void CheckRecords(const MemberFileImage& image, std::vector<std::string>& faults) {
  if (image.Count() == 0) {
    faults.push_back("people.dat: no header record (" + std::to_string(image.Length) +
                     " bytes): the door stores nothing of its callers; run pairinit");
  } else if (!HeaderIsInitializers(image.Records[0])) {
    faults.push_back(RecordLabel(0) +
                     ": the header is not the initializer's (321 bytes, all 0 but the last, 1)");
  }
  if (!image.Tail.empty()) {
    faults.push_back("people.dat: length " + std::to_string(image.Length) +
                     " is no multiple of 321: " + RecordLabel(image.Count()) + " is cut short (" +
                     std::to_string(image.Tail.size()) + " of 321 bytes)");
  }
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
    std::string answers;
    for (int q = 1; q <= kAnswerCount; ++q) {
      if (!BadAnswer(r.Answer(q))) continue;
      answers +=
          (answers.empty() ? "" : ", ") + std::to_string(q) + " is " + std::to_string(r.Answer(q));
    }
    if (!answers.empty()) faults.push_back(RecordLabel(n) + ": answers outside 0..4: " + answers);
    if (r.Gender != 'F' && r.Gender != 'M' && r.Gender != ' ' && r.Gender != '\0') {
      faults.push_back(RecordLabel(n) + ": gender " + Quoted(std::string_view(&r.Gender, 1)) +
                       " (byte " + std::to_string(static_cast<unsigned char>(r.Gender)) +
                       ") is neither F nor M");
    }
    if (IsRetired(r)) continue;
    const auto [first, inserted] = first_with_name.emplace(r.Name.View(), n);
    if (!inserted) {
      faults.push_back(RecordLabel(n) + ": name " + Quoted(r.Name.View()) + " is also " +
                       RecordLabel(first->second) + "'s: " + RecordLabel(n) +
                       " can never log in (the lookup stops at " + RecordLabel(first->second) +
                       ")");
    }
  }
}

bool LooksLikeMailbox(const std::string& name) {
  return name.size() > 8 && name.starts_with("dlog") && name.ends_with(".dat") &&
         name.find_first_not_of("0123456789", 4) == name.size() - 4;
}

void CheckMailboxes(long count, std::vector<std::string>& faults) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (LooksLikeMailbox(name)) names.push_back(name);
  }
  if (ec) Fail(".", "cannot list the folder", ec.value());
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const std::string& name : names) {
    const std::optional<long> n = MailboxNumber(name);
    if (!n || *n < 1 || *n >= count) {
      faults.push_back(name + ": a mailbox of no member (" +
                       (count > 1 ? "the members are 1 to " + std::to_string(count - 1)
                                  : std::string("there are no members")) +
                       ")");
      continue;
    }
    const std::optional<std::string> mail = ReadMailbox(*n);
    if (!mail) continue;
    const std::size_t ctrl_z = mail->find(kCtrlZ);
    if (ctrl_z != std::string::npos && ctrl_z + 1 < mail->size()) {
      faults.push_back(name + " (" + RecordLabel(*n) + "): a Ctrl-Z at byte " +
                       std::to_string(ctrl_z) + " cuts the mailbox early: the " +
                       std::to_string(mail->size() - ctrl_z - 1) +
                       " bytes after it are never shown");
    }
  }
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
      done.push_back(RecordLabel(n) + ": " + f.Key + ": length byte " +
                     std::to_string(LengthByte(r, f)) + " set to " + std::to_string(f.Capacity));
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

std::string BackupName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string(kPeopleFile) + ".bak-" + stamp;
}

std::string FileBytes(const MemberFileImage& image) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(image.Length));
  for (const PersonRecord& r : image.Records) bytes += StoredBytes(r);
  return bytes + image.Tail;
}

// Repairs people.dat under the exclusive lock; returns the faults left.
std::vector<std::string> Repair(std::ostream& out) {
  BoardFile file(kPeopleFile, BoardFile::Access::kReadWrite);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  MemberFileImage image = ReadMemberFile(file, false);
  const std::string original = FileBytes(image);
  std::vector<std::string> done;
  const std::vector<long> changed = RepairImage(image, done);
  if (done.empty()) {
    out << "Nothing to repair.\n";
  } else {
    const std::string backup = BackupName();
    {
      BoardFile copy(backup, BoardFile::Access::kCreateNew);
      copy.WriteWholeAt(0, original);
      copy.Sync();
    }
    out << "Backup: " << backup << "\n";
    for (const long n : changed) {
      file.WriteWholeAt(RecordOffset(n), StoredBytes(image.Records[static_cast<std::size_t>(n)]));
    }
    if (image.Tail.empty()) file.Truncate(RecordOffset(image.Count()));
    file.Sync();
    image.Length = RecordOffset(image.Count()) + static_cast<off_t>(image.Tail.size());
    for (const std::string& line : done) out << "Repaired " << line << "\n";
  }
  return FindFaults(image);
}

}  // namespace

int CheckBoard(std::ostream& out, bool repair) {
  const std::vector<std::string> faults = repair ? Repair(out) : FindFaults(ReadPeople());
  for (const std::string& fault : faults) out << (repair ? "Not repaired: " : "") << fault << "\n";
  if (faults.empty()) {
    out << "No faults found.\n";
  } else {
    out << faults.size() << (faults.size() == 1 ? " fault" : " faults") << " found.\n";
  }
  return faults.empty() ? 0 : 1;
}
