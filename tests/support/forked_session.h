// Runs door code that may end the program (a run-time error report ends it
// with std::exit) in a child process of the test, on a scripted platform,
// and gives back the exit status and every byte the child sent to the
// caller. The child starts as a copy of the test process: the files, the
// installed file system and the scripted keys are the test's. Not for test
// programs that call FailIfProgramEndsDuringATest: the child's exit would
// count as a failure there.
#pragma once

#include <functional>

#include "tests/support/child_process.h"
#include "tests/support/scripted_platform.h"

// Exit status 0 when `body` returns; -1 when the child did not exit
// normally within `timeout_seconds`.
ProgramResult RunForked(ScriptedPlatform& platform, const std::function<void()>& body,
                        double timeout_seconds = 10);
