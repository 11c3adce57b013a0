#pragma once

#include <functional>
#include <string>

namespace testing_support {

// Runs `body` in a forked child and returns the text it returned. A test uses
// it to put limits on the code under test (address space, file size) that
// must not bind the test itself, or to survive a call that would block for
// good: a child still running after a minute is killed by its alarm. When the
// child does not return normally the text says how it ended instead
// ("<child ended by signal: Alarm clock>", "<child threw: ...>"), which no
// test expects, so the test fails with that reason in view.
std::string InChild(const std::function<std::string()>& body);

} // namespace testing_support
