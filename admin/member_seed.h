// `pairadmin seed COUNT`: appends generated members to a board, the same
// ones for the same seed and the same starting file: varied names, both
// genders, filled personal info, answers that fall into a few opposed
// camps (so that match percentages spread from low to high), and a few
// short messages between members.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

struct SeedOptions {
  long Count = 0;
  std::uint64_t Seed = 1;
  // When set, the first new member is this caller (gender 'F', 'M' or ' '
  // for a blank one the door asks for), and one welcome message waits in
  // its mailbox.
  std::string Caller;
  char CallerGender = 'M';
};

void SeedMembers(std::ostream& out, const SeedOptions& options);
