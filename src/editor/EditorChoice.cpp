#include "editor/EditorChoice.h"

#include "editor/CommandWords.h"

#include <unistd.h>

namespace editor {

EditorChoice ChooseEditor(bool ownsTerminal) {
    EditorChoice choice;
    if (!ownsTerminal) {
        choice.words = kTerminalWindow;
    }
    choice.words.emplace_back(kEditorProgram);
    return choice;
}

bool OwnsTerminal(int in, int out) {
    if (::isatty(in) == 0 || ::isatty(out) == 0) {
        return false;
    }
    // Fails with ENOTTY for a terminal that is not the caller's controlling one.
    const pid_t foreground = ::tcgetpgrp(in);
    return foreground >= 0 && foreground == ::getpgrp();
}

std::string EditorCommandLine(const EditorChoice& choice, const std::filesystem::path& file) {
    std::string line;
    for (const auto& word : choice.words) {
        line += QuoteArgument(word);
        line += ' ';
    }
    line += QuoteArgument(std::filesystem::absolute(file).string());
    return line;
}

} // namespace editor
