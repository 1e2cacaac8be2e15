#include "doorkit/file_system.h"

int FileSystem::Size(int fd, off_t& size) {
  struct stat st;
  if (Stat(fd, st) != 0) return -1;
  size = st.st_size;
  return 0;
}
