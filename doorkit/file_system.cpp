/*
 * Gets a file's length through the overridable Stat, and makes and lists folders by direct system
 * calls, with failures left in errno.
 */
#include "doorkit/file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

int FileSystem::Size(int fd, off_t& size) {
  struct stat st;
  if (Stat(fd, st) != 0) return -1;
  size = st.st_size;
  return 0;
}

int FileSystem::MakeFolder(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode);
}

int FileSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return -1;
  // readdir gives null both at the end and on failure; only errno, cleared beforehand, tells them
  // apart.
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Saved because closedir may change errno.
  const int err = errno;
  ::closedir(folder);
  errno = err;
  return err == 0 ? 0 : -1;
}
