#pragma once

#include <stdexcept>
#include <string>

namespace files {

// A text image file refused at one of its lines. what() reads "line 7: bad
// checksum (...)", ready to follow the file's name in the caller's message;
// the line is counted from 1, blank lines included.
class RecordError : public std::runtime_error {
public:
    RecordError(int line, const std::string& reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason), line_(line),
          reason_(reason) {}

    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    int line_;
    std::string reason_;
};

} // namespace files
