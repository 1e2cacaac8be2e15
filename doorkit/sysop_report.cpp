/*
 * Builds the whole line in memory, then writes it straight to standard error, continuing after
 * interrupted or partial writes.
 */
#include "doorkit/sysop_report.h"

#include <unistd.h>

#include <cerrno>
#include <string>

void TellSysop(std::string_view message) {
  std::string line = program_invocation_short_name;
  line += ": ";
  line += message;
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}
