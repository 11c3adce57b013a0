/*
 * Splits a command line into words by shell-style quoting rules without any expansion, and quotes
 * a word back so that the splitter reads it unchanged. SplitCommandLine walks the line once,
 * appending characters to the current word and closing it at each blank outside quotes; a quote
 * left open returns nothing. QuoteArgument leaves a word bare only when every character passes
 * isPlain, which is the set the splitter and a shell treat as ordinary.
 */
#include "editor/CommandWords.h"

namespace editor {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that mean nothing special to SplitCommandLine, nor to a shell
// the line might be pasted into.
bool isPlain(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
    case '_':
    case '-':
    case '.':
    case '/':
    case ',':
    case ':':
    case '+':
    case '@':
    case '%':
    case '=':
        return true;
    default:
        return false;
    }
}
} // namespace

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // A word can be empty ('' or ""), so "inside a word" is kept apart from
    // the word's text.
    bool inWord = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Runs of blanks close at most one word, so "a  b" gives two words, not an empty one
        // between.
        if (isBlank(c)) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            ++i;
            continue;
        }
        // Set before any quote is handled, so '' alone still yields an empty word.
        inWord = true;
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            // Quoted and bare parts join one word: a'b c'd gives "ab cd".
            word.append(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    return std::nullopt;
                }
                if (line[i] == '"') {
                    ++i;
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    ++i;
                }
                word += line[i];
                ++i;
            }
        } else if (c == '\\') {
            // A backslash at the very end has nothing to escape, so the backslash itself is taken.
            if (i + 1 < line.size()) {
                ++i;
            }
            word += line[i];
            ++i;
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

std::string QuoteArgument(std::string_view word) {
    // An empty word is never plain, so it comes back as '' and splits again to an empty word.
    bool plain = !word.empty();
    for (const char c : word) {
        plain = plain && isPlain(c);
    }
    if (plain) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            // Closes the quote, adds an escaped quote, reopens: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

} // namespace editor
