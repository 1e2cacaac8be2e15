#include "doorkit/file_system.h"

#include "doorkit/posix_file_system.h"

namespace {
FileSystem* installed = nullptr;
}

int FileSystem::Size(int fd, off_t& size) {
  struct stat st;
  if (Stat(fd, st) != 0) return -1;
  size = st.st_size;
  return 0;
}

FileSystem& CurrentFileSystem() {
  if (installed == nullptr) installed = &PosixFileSystem::Instance();
  return *installed;
}

void InstallFileSystem(FileSystem* fs) { installed = fs; }
