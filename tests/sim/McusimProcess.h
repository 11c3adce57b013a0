#pragma once

#include "sim/line/FileDescriptor.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sim::test {

// The mcusim program running as a child, with its three standard streams
// on pipes.
class McusimProcess {
public:
    explicit McusimProcess(const std::vector<std::string>& args);
    ~McusimProcess();
    McusimProcess(const McusimProcess&) = delete;
    McusimProcess& operator=(const McusimProcess&) = delete;

    // The first line of standard output, or nothing if none came in time.
    std::optional<std::string> devicePath(std::chrono::milliseconds timeout = std::chrono::seconds{
                                              5});

    void signal(int number);
    void closeStdin() { stdin_.reset(); }
    // The exit status, or nothing if it is still running after the wait.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Whatever it wrote to standard error so far.
    std::string errorOutput();

private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
    line::FileDescriptor stdin_;
    line::FileDescriptor stdout_;
    line::FileDescriptor stderr_;
    std::string stdoutBuffer_;
    std::string stderrBuffer_;
};

} // namespace sim::test
