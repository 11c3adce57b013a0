#include "editor/EditorChoice.h"

#include <QStandardPaths>

#include <unistd.h>

namespace editor {

EditorChoice ChooseEditor(bool ownsTerminal) {
    EditorChoice choice;
    choice.programs = {kEditorProgram};
    if (!ownsTerminal) {
        choice.words = kTerminalWindow;
        choice.programs.push_back(kTerminalWindow.front());
    }
    choice.words.emplace_back(kEditorProgram);
    return choice;
}

std::vector<std::string> MissingPrograms(const EditorChoice& choice) {
    std::vector<std::string> missing;
    for (const auto& program : choice.programs) {
        // The same search the program start makes: an executable file in one
        // of the PATH folders.
        if (QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty()) {
            missing.push_back(program);
        }
    }
    return missing;
}

std::string MissingProgramsMessage(const std::vector<std::string>& missing) {
    // At most the editor and the terminal window. Debian ships each in a
    // package of the same name.
    std::string names;
    std::string packages;
    for (const auto& program : missing) {
        names += (names.empty() ? "" : " and ") + program;
        packages += " " + program;
    }
    const bool one = missing.size() == 1;
    return "Edit needs " + names + (one ? ", which is" : ", which are") +
           " not installed (not found on PATH).\nOn Debian, install " + (one ? "it" : "them") +
           " with: sudo apt install" + packages;
}

bool OwnsTerminal(int in, int out) {
    if (::isatty(in) == 0 || ::isatty(out) == 0) {
        return false;
    }
    // Fails with ENOTTY for a terminal that is not the caller's controlling one.
    const pid_t foreground = ::tcgetpgrp(in);
    return foreground >= 0 && foreground == ::getpgrp();
}

std::vector<std::string> EditorWords(const EditorChoice& choice,
                                     const std::filesystem::path& file) {
    std::vector<std::string> words = choice.words;
    words.push_back(std::filesystem::absolute(file).string());
    return words;
}

} // namespace editor
