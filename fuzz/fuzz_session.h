// One whole door session per fuzz input, in a working folder of its own:
// the board's files are written, RunDoor runs for the keys on a
// FuzzPlatform, and whatever the session left is removed again. A run-time
// error report or any other end of the program ends only the session.
//
// The file targets split their input: two bytes (low byte first) give the
// length of the key stream that follows, and the rest is the file under
// test. SplitKeys does that.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

// The files of a small board: "people.dat" with the caller Jane Doe (F,
// member 1) and three others, their mailboxes (Jane has one message),
// "query.dat" with MaxQuestion questions, and the CHAIN.TXT drop file
// "chain.txt" for Jane with a log file.
std::map<std::string, std::string> BoardFiles();

inline constexpr const char* kChainName = "chain.txt";

// Runs RunDoor({drop_file}) over exactly `files` with `keys`.
void RunSession(const std::map<std::string, std::string>& files, std::string_view keys,
                const std::string& drop_file = kChainName);

// A file target: the board's files with each of `names` holding the rest
// of the input, and a session for the input's key stream.
void RunSessionWithFile(std::initializer_list<const char*> names, const unsigned char* data,
                        std::size_t size);

// The key stream and the rest of a file target's input.
struct SplitInput {
  std::string_view keys;
  std::string_view rest;
};
SplitInput SplitKeys(const unsigned char* data, std::size_t size);
