#pragma once

#include <string>

namespace seams {

// The message box styles the commands use. The values are those of the
// classic style codes so a recorded sequence reads like the design.
enum class MsgStyle {
    Ok = 0,          // OK, no icon
    OkCancel = 1,    // OK and Cancel, no icon, OK the default
    Critical = 16,   // critical-stop icon, OK
    Information = 64 // information icon, OK
};

enum class MsgAnswer { Ok = 1, Cancel = 2 };

// A modal message box. An empty title means "no title of its own": the box
// then carries the application title.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual MsgAnswer show(const std::string& text, MsgStyle style, const std::string& title) = 0;
};

} // namespace seams
