// The release that every program of the door reports for --version.
#pragma once

inline constexpr const char* kPairloomVersion = "1.50";
