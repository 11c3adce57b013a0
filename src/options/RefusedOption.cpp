/*
 * Walks the typed words after the program name and returns the first one whose bare name the
 * parser rejected, or which carries a value the option does not take.
 */
#include "options/RefusedOption.h"

namespace options {

QString RefusedOption(const QCommandLineParser& parser, const QStringList& words,
                      const QStringList& takingValues) {
    for (const QString& word : words.mid(1)) {
        if (word == QLatin1String("--")) {
            break;
        }
        if (word.size() < 2 || !word.startsWith(QLatin1Char('-'))) {
            continue;
        }
        // "--com3=x" and "-com3=x" both give "com3"; "-hx" gives "hx".
        const QString name =
            word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
        if (parser.unknownOptionNames().contains(name) ||
            (word.contains(QLatin1Char('=')) && !takingValues.contains(name))) {
            return word;
        }
    }
    // No word matched, for example an option missing its value, so the parser's wording stands.
    return parser.errorText();
}

} // namespace options
