#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace editor {

// The hex editor is whatever program is called this on PATH.
inline constexpr const char* kEditorProgram = "hexedit";

// The editor works inside a terminal. A programmer started from a desktop has
// none, so the editor gets a window of its own, and the command waits for
// that window to close.
inline const std::vector<std::string> kTerminalWindow = {"xterm", "-e"};

// What runs in front of the file name: the editor alone, or the editor
// inside a terminal window.
struct EditorChoice {
    std::vector<std::string> words;
    // Every program that must be installed for it: a terminal window that
    // cannot start the editor inside it would open and close with nothing
    // to show, so both are looked for before anything starts.
    std::vector<std::string> programs;
};

// The editor in the terminal the programmer runs in, when it has one to give
// away; otherwise in a terminal window.
EditorChoice ChooseEditor(bool ownsTerminal);

// True when `in` and `out` are both the controlling terminal and the caller's
// process group is in the foreground there: the editor can take the
// terminal over. A programmer started from a desktop, with its streams
// redirected, or as a background job answers false (a background job that
// drew on the terminal would be stopped by it).
bool OwnsTerminal(int in = 0, int out = 1);

// The choice's programs that are not found on PATH (as the program start
// searches it), in the order the choice lists them.
std::vector<std::string> MissingPrograms(const EditorChoice& choice);

// What the user reads when programs are missing: which, and how to install
// them.
std::string MissingProgramsMessage(const std::vector<std::string>& missing);

// What RunAndWait starts: the choice's words and the file's absolute path,
// absolute so that it cannot be read as an option.
std::vector<std::string> EditorWords(const EditorChoice& choice, const std::filesystem::path& file);

} // namespace editor
