#pragma once

#include "editor/ProcessWaiter.h"

#include <string>

// Starting the external editor and waiting for it, kept apart from the Edit
// command so that the command can be tried with any program.
namespace ShellWait {

// Starts the program named by the first word of `commandLine` (split by
// editor::SplitCommandLine, found through PATH) with the remaining words as
// its arguments, and returns once `waiter` has seen it end. No shell runs in
// between. The program gets the caller's environment, current folder and
// standard streams, with no signal blocked or ignored. A line that names no
// program, or a program that cannot be started, returns at once: the caller
// goes on as if the program had ended without a change.
void RunAndWait(const std::string& commandLine, editor::ProcessWaiter& waiter);

} // namespace ShellWait
