// Upper-casing the way the door and its tools compare names, keys and
// drop-file names: ASCII letters only, every other byte (code page 437
// letters included) as it is, whatever the locale.
#pragma once

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
