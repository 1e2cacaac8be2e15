/*
 * Moves the member file between disk and memory as raw bytes, so the layout of PersonRecord is the
 * layout of the file. ReadMemberFile fills the image block by block, and FileBytes puts the same
 * bytes together again from the records and the tail.
 */
#include "admin/member_data.h"

#include <cstring>

#include "members/person_record.h"

namespace {

// The records read, and locked if asked for, at one time: 64 of 321 bytes make 20544 bytes.
constexpr long kBlockRecords = 64;

}  // namespace

std::string StoredBytes(const PersonRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string FileBytes(const MemberFileImage& image) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(image.Length));
  for (const PersonRecord& r : image.Records) bytes += StoredBytes(r);
  return bytes + image.Tail;
}

MemberFileImage ReadMemberFile(BoardFile& file, bool lock_blocks) {
  const auto read = [&](off_t offset, std::size_t count) {
    if (!lock_blocks) return file.ReadAt(offset, count);
    // The lock lives until the lambda returns, so it covers the read and is released before the
    // next block.
    BoardFile::Lock lock(file, LockKind::kShared, offset, static_cast<off_t>(count));
    return file.ReadAt(offset, count);
  };
  MemberFileImage image;
  // Taken once: records added while the blocks are read are not part of the image.
  image.Length = file.Size();
  const long count = static_cast<long>(image.Length / static_cast<off_t>(kPersonRecordSize));
  image.Records.resize(static_cast<std::size_t>(count));
  for (long first = 0; first < count; first += kBlockRecords) {
    // The last block may be smaller: 150 records are read as 64, 64 and 22.
    const long n = count - first < kBlockRecords ? count - first : kBlockRecords;
    const std::size_t bytes = static_cast<std::size_t>(n) * kPersonRecordSize;
    const std::string block = read(PersonRecordOffset(first), bytes);
    std::memcpy(&image.Records[static_cast<std::size_t>(first)], block.data(), bytes);
  }
  const off_t whole = PersonRecordOffset(count);
  if (image.Length > whole)
    image.Tail = read(whole, static_cast<std::size_t>(image.Length - whole));
  return image;
}

MemberFileImage ReadPeople() {
  BoardFile file(kMemberFileName, BoardFile::Access::kRead);
  return ReadMemberFile(file, true);
}

int AnsweredCount(const PersonRecord& record) {
  int n = 0;
  // Each comparison adds 1 or 0; an answer above 4 does not count as given.
  for (int q = 1; q <= MaxQuestion; ++q) n += record.Answer(q) >= 1 && record.Answer(q) <= 4;
  return n;
}
