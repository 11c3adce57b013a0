#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// The editor's command line is one text, split into the program and its
// arguments by the rule a POSIX shell uses for quoting, and nothing more:
//
//   - blanks (space, tab, newline) outside quotes separate words;
//   - '...' keeps everything inside as it is, backslashes included;
//   - "..." keeps everything inside as it is, except that \" and \\ stand for
//     " and \ (any other backslash stays a backslash);
//   - outside quotes, a backslash makes the next character an ordinary one
//     (a backslash at the very end stays a backslash);
//   - quoted and unquoted parts that touch form one word, and '' or "" alone
//     is an empty word.
//
// There is no expansion of any kind: $, *, ~, ; and > are ordinary
// characters, because no shell ever sees the line.
//
// A quote left open makes the whole line unusable: nothing is returned.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line);

// The word as the rule above reads it back unchanged: left bare when it holds
// only characters the rule never treats specially, otherwise in single quotes
// with each ' written as '\''.
std::string QuoteArgument(std::string_view word);

} // namespace editor
