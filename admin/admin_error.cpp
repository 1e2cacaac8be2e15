/*
 * Builds the "path: problem" line in one shape for both error types and throws it, so neither
 * function returns to its caller.
 */
#include "admin/admin_error.h"

#include <cstring>

void Fail(const std::string& path, const std::string& problem, int err) {
  std::string message = path + ": " + problem;
  if (err != 0) message += " (" + std::string(std::strerror(err)) + ")";
  throw AdminError(message);
}

void FailNotFound(const std::string& path, const std::string& problem) {
  throw NotFoundError(path + ": " + problem);
}
