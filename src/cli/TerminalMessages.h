#pragma once

#include "cli/Console.h"
#include "seams/MessageBox.h"

#include <istream>
#include <string>

namespace cli {

// The device commands' message boxes on a terminal: critical ones go to
// standard error as "torvenctl: read: MCU not respond", the others to
// standard output. "Are you sure?" is answered by --yes, else from the
// terminal; with neither it is Cancel, so nothing is written unasked.
class TerminalMessages : public seams::MessageBox {
public:
    struct Answering {
        std::istream& in;
        bool interactive; // standard input is a terminal
        bool assumeYes;   // --yes
    };

    TerminalMessages(Console& console, std::string program, Answering answering);

    // The command the messages belong to, named as the user typed it.
    void setStep(std::string step) { step_ = std::move(step); }

    seams::MsgAnswer show(const std::string& text, seams::MsgStyle style,
                          const std::string& title) override;

    // An error of the program's own: "torvenctl: write: <text>".
    void error(const std::string& text);

private:
    std::string prefix(const std::string& title) const;
    seams::MsgAnswer ask(const std::string& text, const std::string& title);

    Console& console_;
    std::string program_;
    Answering answering_;
    std::string step_;
};

} // namespace cli
