#include "mail/file_exists.h"

#include <fcntl.h>

#include <string>

#include "doorkit/file_system.h"

bool FileExists(const CountedString<79>& name) {
  const std::string path = name.Text();
  FileSystem& fs = CurrentFileSystem();
  const int fd = fs.Open(path, O_RDWR, 0);
  if (fd < 0) return false;  // absent, or not open for reading and writing
  fs.Close(fd);
  return true;
}
