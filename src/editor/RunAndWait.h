#pragma once

#include "editor/ProcessWaiter.h"

#include <string>
#include <vector>

// Starting the external editor and waiting for it, kept apart from the Edit
// command so that the command can be tried with any program.
namespace ShellWait {

// Starts the program named by the first word (found through PATH) with the
// remaining words as its arguments, exactly as they are, and returns once
// `waiter` has seen it end. No shell runs in between, so no word is split,
// quoted or expanded. The program gets the caller's environment, current
// folder and standard streams, with no signal blocked or ignored. No words,
// or a program that cannot be started, returns at once: the caller goes on
// as if the program had ended without a change.
void RunAndWait(const std::vector<std::string>& words, editor::ProcessWaiter& waiter);

} // namespace ShellWait
