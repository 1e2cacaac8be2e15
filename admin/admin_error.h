// The sysop's tool never ends by a run-time error report: every failure it
// meets becomes an AdminError naming the file and the problem, which the
// main program writes on standard error.
#pragma once

#include <stdexcept>
#include <string>

class AdminError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "people.dat: what went wrong" plus the system's text for errno `err`
// when it is not 0.
[[noreturn]] void Fail(const std::string& path, const std::string& problem, int err = 0);
