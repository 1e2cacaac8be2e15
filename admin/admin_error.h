// The sysop's tool never ends by a run-time error report: every failure it
// meets becomes an AdminError naming the file and the problem, which the
// main program writes on standard error. A member that the command names
// but the member file does not hold is a NotFoundError, which ends the
// tool with an exit status of its own.
#pragma once

#include <stdexcept>
#include <string>

class AdminError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NotFoundError : public AdminError {
 public:
  using AdminError::AdminError;
};

// "people.dat: what went wrong" plus the system's text for errno `err`
// when it is not 0.
[[noreturn]] void Fail(const std::string& path, const std::string& problem, int err = 0);
// "people.dat: no member ..." as a NotFoundError.
[[noreturn]] void FailNotFound(const std::string& path, const std::string& problem);
