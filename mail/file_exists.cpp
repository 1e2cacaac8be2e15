#include "mail/file_exists.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

bool FileExists(const CountedString<79>& name) {
  const std::string path = name.Text();
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;  // absent, or not open for reading and writing
  ::close(fd);
  return true;
}
