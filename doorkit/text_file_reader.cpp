/*
 * Reads text byte by byte, from a descriptor or from memory, through the same buffer positions.
 * Peek refills through Fill, and the other methods build on Peek, so a CR LF split between two
 * reads is still one line end.
 */
#include "doorkit/text_file_reader.h"

#include "doorkit/checked_file.h"

bool TextFileReader::Fill() {
  if (pos_ < end_) return true;
  // Text in memory starts with this flag set, so its descriptor of -1 is never read.
  if (physical_end_) return false;
  end_ = CheckedReadSome(fd_, buffer_, sizeof buffer_);
  data_ = buffer_;
  pos_ = 0;
  if (end_ == 0) physical_end_ = true;
  return end_ > 0;
}

int TextFileReader::Peek() {
  if (!Fill()) return kEndOfFile;
  return static_cast<unsigned char>(data_[pos_]);
}

int TextFileReader::Get() {
  const int c = Peek();
  if (c != kEndOfFile && c != kCtrlZ) ++pos_;
  return c;
}

bool TextFileReader::AtEnd() {
  const int c = Peek();
  return c == kEndOfFile || c == kCtrlZ;
}

void TextFileReader::SkipLine() {
  while (!AtEnd()) {
    if (Get() == '\r') {
      if (Peek() == '\n') Get();
      return;
    }
  }
}

std::string TextFileReader::ReadLine(std::size_t max) {
  std::string line;
  while (line.size() < max && !AtEnd() && Peek() != '\r') {
    line.push_back(static_cast<char>(Get()));
  }
  SkipLine();
  return line;
}
