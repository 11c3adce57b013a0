/*
 * Turns the device commands' message boxes into terminal lines and answers their questions without
 * a window. show picks the stream by style: OkCancel goes to ask, Critical goes to standard error
 * behind "program: step: ", and Ok and Information go to standard output bare. ask lets --yes
 * answer only the write confirmation and refuses when standard input is no terminal; otherwise it
 * reads one line.
 */
#include "cli/TerminalMessages.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {
// ask matches this against the start of the text, so the lines a confirmation adds below it do not
// stop --yes from answering.
constexpr const char* kAreYouSure = "Are you sure?";

// One line end after each message, whatever the message ended with, and a
// terminal's line ends within it (the window's boxes take CR LF).
std::string ForTerminal(std::string text) {
    std::string lines;
    std::size_t start = 0;
    // The <= makes one more pass after a final newline, adding an empty line that the closing trim
    // removes: "Done.\r\nNext \r\n" becomes "Done.\nNext".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        lines += (start == 0 ? "" : "\n") + line;
        start = end + 1;
    }
    text = lines;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

// The answer is lowercased, then trimmed of spaces, tabs and a trailing CR: " YES\r" is yes, while
// an empty line or "yeah" is no.
bool IsYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto first = answer.find_first_not_of(" \t");
    const auto last = answer.find_last_not_of(" \t\r");
    if (first == std::string::npos) {
        return false;
    }
    answer = answer.substr(first, last - first + 1);
    return answer == "y" || answer == "yes";
}
} // namespace

TerminalMessages::TerminalMessages(Console& console, std::string program, Answering answering)
    : console_(console), program_(std::move(program)), answering_(answering) {}

std::string TerminalMessages::prefix(const std::string& title) const {
    // A step set by setStep wins over the box's title; when both are empty the prefix is
    // "torvenctl: " alone.
    const std::string& context = step_.empty() ? title : step_;
    return program_ + ": " + (context.empty() ? "" : context + ": ");
}

void TerminalMessages::error(const std::string& text) {
    console_.err() << prefix("") << text << '\n' << std::flush;
}

seams::MsgAnswer TerminalMessages::ask(const std::string& text, const std::string& title) {
    // --yes answers the write's confirmation and nothing else: no other
    // question is one a script can have meant to answer in advance.
    if (answering_.assumeYes && text.starts_with(kAreYouSure)) {
        return seams::MsgAnswer::Ok;
    }
    if (!answering_.interactive) {
        // Said all the same, so that a script's log tells why nothing happened.
        console_.err() << prefix(title) << ForTerminal(text)
                       << "\n(Not asked: standard input is not a terminal. Taken as no.)\n"
                       << std::flush;
        return seams::MsgAnswer::Cancel;
    }
    console_.err() << (title.empty() ? "" : title + ": ") << text << " [y/N] " << std::flush;
    std::string answer;
    // End of input (Ctrl+D) counts as no, and the newline ends the unanswered prompt's line.
    if (!std::getline(answering_.in, answer)) {
        console_.err() << '\n' << std::flush;
        return seams::MsgAnswer::Cancel;
    }
    return IsYes(answer) ? seams::MsgAnswer::Ok : seams::MsgAnswer::Cancel;
}

seams::MsgAnswer TerminalMessages::show(const std::string& text, seams::MsgStyle style,
                                        const std::string& title) {
    switch (style) {
    case seams::MsgStyle::OkCancel:
        return ask(text, title);
    case seams::MsgStyle::Critical:
        console_.err() << prefix(title) << ForTerminal(text) << '\n' << std::flush;
        return seams::MsgAnswer::Ok;
    // Plain notices go to standard output without the program and step prefix.
    case seams::MsgStyle::Ok:
    case seams::MsgStyle::Information:
        console_.out() << ForTerminal(text) << '\n' << std::flush;
        return seams::MsgAnswer::Ok;
    }
    // Reached only by a style value outside the listed ones.
    return seams::MsgAnswer::Ok;
}

} // namespace cli
