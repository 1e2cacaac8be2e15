/*
 * Keeps one platform pointer; a request that finds it null stores the POSIX instance.
 */
#include "doorkit/platform.h"

#include "doorkit/posix_platform.h"

namespace {
Platform* installed = nullptr;
}

Platform& CurrentPlatform() {
  if (installed == nullptr) installed = &PosixPlatform::Instance();
  return *installed;
}

void InstallPlatform(Platform* platform) { installed = platform; }
