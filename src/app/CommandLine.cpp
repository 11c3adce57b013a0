#include "app/CommandLine.h"

#include "options/RefusedOption.h"

#include <QCommandLineParser>

#include <utility>

namespace app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    auto refuse = [&result](std::string why) {
        result.action = CommandLine::Action::Refuse;
        result.error = std::move(why);
        return result;
    };
    QCommandLineParser parser;
    // "-com1" is one word for --com1, never -c, -o, -m and -1.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption com1(QStringLiteral("com1"), {}, QStringLiteral("DEVICE"));
    const QCommandLineOption com2(QStringLiteral("com2"), {}, QStringLiteral("DEVICE"));
    parser.addOptions({com1, com2,
                       QCommandLineOption(QStringList{QStringLiteral("help"), QStringLiteral("h")}),
                       QCommandLineOption(QStringLiteral("version"))});
    // Its first word is taken as the program's name.
    QStringList words{QStringLiteral("torven-programmer")};
    for (const std::string& argument : arguments) {
        words.append(QString::fromStdString(argument));
    }
    const bool parsed = parser.parse(words);

    // Whichever of the two comes first, wherever it stands, and before any
    // complaint about the rest.
    for (const QString& name : parser.optionNames()) {
        if (name == QLatin1String("help") || name == QLatin1String("h")) {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (name == QLatin1String("version")) {
            result.action = CommandLine::Action::Version;
            return result;
        }
    }
    for (const auto& [option, port] :
         {std::pair{&com1, &result.ports.com1}, std::pair{&com2, &result.ports.com2}}) {
        // Qt leaves the value out when the option ends the line, and keeps
        // the empty one of "--com1=".
        const QStringList devices = parser.values(*option);
        if (parser.isSet(*option) && (devices.isEmpty() || devices.contains(QString()))) {
            return refuse("--" + option->names().first().toStdString() + " needs a device");
        }
        // Given twice, the last one counts.
        if (!devices.isEmpty()) {
            *port = devices.last().toStdString();
        }
    }
    if (!parsed) {
        return refuse(
            "unknown argument '" +
            options::RefusedOption(parser, words, com1.names() + com2.names()).toStdString() + "'");
    }
    // The window opens no file from its command line.
    if (!parser.positionalArguments().isEmpty()) {
        return refuse("unknown argument '" + parser.positionalArguments().first().toStdString() +
                      "'");
    }
    return result;
}

std::string Usage(const std::string& program) {
    return "Usage: " + program +
           " [--com1 DEVICE] [--com2 DEVICE]\n"
           "Programs the 256-byte EEPROM of the unit's microcontroller over a serial line.\n"
           "\n"
           "  --com1 DEVICE  the device behind the Setup menu's COM1 (default /dev/ttyS0)\n"
           "  --com2 DEVICE  the device behind COM2 (default /dev/ttyS1)\n"
           "  --help         show this text\n"
           "  --version      show the program's version\n";
}

} // namespace app
