// One whole door session per fuzz input, on a file system of its own in
// memory (fuzz/memory_file_system.h), with file faults steered by the key
// stream (fuzz/steered_faults.h): the board's files are put in, RunDoor
// runs for the keys on a FuzzPlatform, and every property of
// fuzz/session_checks.h is checked. A run-time error report or any other
// end of the program ends only the session. A session opens no real file:
// a real descriptor it leaves open fails the run, and none is ever closed
// for it (the symbolizer's pipes among them).
//
// The file targets split their input: two bytes (low byte first) give the
// length of the key stream that follows, and the rest is the file under
// test. SplitKeys does that.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/session_checks.h"

// The files of a small board: "people.dat" with the caller Jane Doe (F,
// member 1) and three others, their mailboxes (Jane has one message),
// "query.dat" with MaxQuestion questions, and the CHAIN.TXT drop file
// "chain.txt" for Jane with a log file.
std::map<std::string, std::string> BoardFiles();

// The same board in a league: "league.dat" holds two members of another
// board, Far Away at 21:1/101 (Kim Remote, F, and Lee Remote, M); the
// league itself is set up in "pairloom.ini", which the caller of this
// adds (fuzz/corpus/settings_file/league_message holds one that does).
std::map<std::string, std::string> LeagueBoardFiles();

inline constexpr const char* kChainName = "chain.txt";

// What a session left, for tests that replay inputs.
struct SessionResult {
  std::string sent;       // every byte the door tried to send
  std::string delivered;  // the bytes that reached the caller
  int status = 0;
  std::map<std::string, std::string> files;
};

class MemoryFileSystem;

// Runs RunDoor({drop_file}) over exactly `files` with `keys`, then checks
// the session. `after_door`, when given, changes the files the session left
// before they are checked (for tests of the checks).
SessionResult RunSession(const std::map<std::string, std::string>& files, std::string_view keys,
                         const std::string& drop_file = kChainName,
                         SessionTarget target = SessionTarget::kSession,
                         const std::function<void(MemoryFileSystem&)>& after_door = nullptr);

// A file target: the board's files with each of `names` holding the rest
// of the input, and a session for the input's key stream.
void RunSessionWithFile(std::initializer_list<const char*> names, const unsigned char* data,
                        std::size_t size);

// The session targets, by name ("session", "drop_file", "member_file",
// "question_file", "mailbox", "settings_file"): each runs one input the
// way its fuzz target does (fuzz/NAME_fuzzer.cpp), so that a test can
// replay the corpora. False for a name that is no session target.
bool RunSessionTarget(std::string_view target, const unsigned char* data, std::size_t size);

// The key stream and the rest of a file target's input.
struct SplitInput {
  std::string_view keys;
  std::string_view rest;
};
SplitInput SplitKeys(const unsigned char* data, std::size_t size);
