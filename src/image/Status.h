#pragma once

#include <string>
#include <utility>

namespace image {

// Whether a small operation succeeded, and if not, why, in words ready for
// the user. Returned rather than thrown: a device command must close the
// port, keep or drop its note and record its history on every path, and a
// failure it has to look at cannot be skipped past.
class [[nodiscard]] Status {
public:
    static Status Ok() { return Status({}, true); }
    static Status Failed(std::string reason) { return Status(std::move(reason), false); }

    bool ok() const { return ok_; }
    // Empty when the operation succeeded.
    const std::string& reason() const { return reason_; }
    explicit operator bool() const { return ok_; }

private:
    Status(std::string reason, bool ok) : reason_(std::move(reason)), ok_(ok) {}

    std::string reason_;
    bool ok_;
};

} // namespace image
