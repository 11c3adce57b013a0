#include "cli/Arguments.h"

#include "device/PortMap.h"
#include "options/RefusedOption.h"

#include <QCommandLineParser>

#include <array>
#include <string_view>

namespace cli {

namespace {
struct VerbSpelling {
    Verb verb;
    std::string_view name;
    bool takesFile;
};

constexpr std::array<VerbSpelling, 7> kVerbs = {{
    {Verb::Boot, "boot", false},
    {Verb::Read, "read", true},
    {Verb::Write, "write", true},
    {Verb::Verify, "verify", true},
    {Verb::Diff, "diff", true},
    {Verb::ResetDone, "reset-done", false},
    {Verb::Ports, "ports", false},
}};

const VerbSpelling* FindVerb(std::string_view word) {
    for (const auto& spelling : kVerbs) {
        if (spelling.name == word) {
            return &spelling;
        }
    }
    return nullptr;
}

// Qt's parser is given Latin-1 so that every byte of a file or device name
// comes back as typed: a name that is not valid UTF-8 must not turn into the
// name of another file. Its first word is taken as the program's name.
QStringList ParserWords(const std::vector<std::string>& arguments) {
    QStringList words{QStringLiteral("torvenctl")};
    for (const std::string& argument : arguments) {
        words.append(QString::fromLatin1(argument.data(), qsizetype(argument.size())));
    }
    return words;
}

std::string Bytes(const QString& word) {
    return word.toLatin1().toStdString();
}

} // namespace

const char* VerbName(Verb verb) {
    for (const auto& spelling : kVerbs) {
        if (spelling.verb == verb) {
            return spelling.name.data();
        }
    }
    return "?";
}

Arguments ParseArguments(const std::vector<std::string>& arguments) {
    Arguments result;
    auto refuse = [&result](std::string why) {
        result.action = Arguments::Action::Refuse;
        result.error = std::move(why);
        result.steps.clear();
        return result;
    };
    QCommandLineParser parser;
    // "-yes" is one word for --yes, never -y, -e and -s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("DEVICE"));
    const QCommandLineOption yes(QStringList{QStringLiteral("yes"), QStringLiteral("y")});
    const QCommandLineOption noBackup(QStringLiteral("no-backup"));
    const QCommandLineOption twice(QStringLiteral("twice"));
    const QCommandLineOption fast(QStringLiteral("fast"));
    const QCommandLineOption everyCell(QStringLiteral("every-cell"));
    parser.addOptions({port, yes, noBackup, twice, fast, everyCell,
                       QCommandLineOption(QStringList{QStringLiteral("help"), QStringLiteral("h")}),
                       QCommandLineOption(QStringLiteral("version"))});
    const QStringList words = ParserWords(arguments);
    const bool parsed = parser.parse(words);

    // Whichever of the two comes first, wherever it stands, and before any
    // complaint about the rest.
    for (const QString& name : parser.optionNames()) {
        if (name == QLatin1String("help") || name == QLatin1String("h")) {
            result.action = Arguments::Action::Help;
            return result;
        }
        if (name == QLatin1String("version")) {
            result.action = Arguments::Action::Version;
            return result;
        }
    }
    // Qt leaves the value out when --port ends the line, and keeps the empty
    // one of "--port=".
    const QStringList devices = parser.values(port);
    if (parser.isSet(port) && (devices.isEmpty() || devices.contains(QString()))) {
        return refuse("--port needs a device");
    }
    if (!parsed) {
        return refuse("unknown option '" +
                      Bytes(options::RefusedOption(parser, words, port.names())) + "'");
    }

    // The commands and files in the order given; the options that stood
    // between them are already taken, so "read --twice a.bin" reads a.bin.
    const VerbSpelling* awaitingFile = nullptr;
    for (const QString& positional : parser.positionalArguments()) {
        const std::string word = Bytes(positional);
        if (awaitingFile != nullptr) {
            result.steps.push_back({awaitingFile->verb, word});
            awaitingFile = nullptr;
        } else if (word.empty()) {
            return refuse("an empty argument");
        } else if (const VerbSpelling* verb = FindVerb(word)) {
            if (verb->takesFile) {
                awaitingFile = verb;
            } else {
                result.steps.push_back({verb->verb, {}});
            }
        } else {
            return refuse("unknown command '" + word + "'");
        }
    }
    if (awaitingFile != nullptr) {
        return refuse(std::string(awaitingFile->name) + " needs a FILE");
    }
    if (result.steps.empty()) {
        return refuse("no command given");
    }
    result.yes = parser.isSet(yes);
    result.noBackup = parser.isSet(noBackup);
    result.twice = parser.isSet(twice);
    result.fast = parser.isSet(fast);
    result.everyCell = parser.isSet(everyCell);
    // Given twice, the last one counts.
    result.port = devices.isEmpty() ? device::PortMap{}.com1 : Bytes(devices.last());
    return result;
}

std::string Usage(const std::string& program) {
    return "Usage: " + program +
           " [OPTIONS] COMMAND [FILE] [COMMAND [FILE]...]\n"
           "Boots, reads, writes and checks the 256-byte EEPROM of the unit's microcontroller\n"
           "over a serial line, with the same exchanges and messages as the window. Several\n"
           "commands run in one call, in order, and the first failure ends the call.\n"
           "\n"
           "Commands:\n"
           "  boot           upload the loader and wait for its ready byte (--fast: the fast\n"
           "                 loader)\n"
           "  read FILE      read the 256 bytes into FILE\n"
           "  write FILE     read the device (backup), then program FILE into it: with the fast\n"
           "                 loader only the cells that differ, then all 256 are read back\n"
           "  verify FILE    read the device and list every offset that differs from FILE\n"
           "  diff FILE      read the device and map the bytes a write of FILE would change\n"
           "  ports          list the serial ports the system reports, with what identifies them\n"
           "  reset-done     say that the unit has been reset into its bootstrap after a write\n"
           "                 that did not finish; until then every command on the port refuses\n"
           "\n"
           "Options:\n"
           "  --port DEVICE  the serial device (default: what COM1 maps to, " +
           device::PortMap{}.com1 +
           ")\n"
           "  --yes, -y      write without asking \"Are you sure?\" (needed off a terminal)\n"
           "  --no-backup    write without keeping the device's content first\n"
           "  --fast         boot sends the fast loader; write expects it and programs only\n"
           "                 the cells that differ, each in a checked frame\n"
           "  --every-cell   with --fast, write programs all 256 cells\n"
           "  --twice        read and verify read the device twice; a byte that differs\n"
           "                 between the reads is reported as unstable and FILE is not written\n"
           "  --help, -h     show this text\n"
           "  --version      show the program's version\n"
           "  --             the words after it are commands and files, never options\n"
           "\n"
           "Every completed read is kept as a backup in $XDG_DATA_HOME/torven-programmer/backups\n"
           "(default ~/.local/share/torven-programmer/backups), listed in index.txt there.\n"
           "Restore one with: " +
           program +
           " --port DEVICE write BACKUP.bin\n"
           "\n"
           "A write that does not finish (no answer, the cable pulled, the program stopped)\n"
           "leaves the unit waiting for the rest of its data: anything sent to it then would be\n"
           "programmed into its cells. Every later command on that port refuses until the unit\n"
           "has been reset into its bootstrap and " +
           program +
           " --port DEVICE reset-done is run.\n"
           "The notes are kept in $XDG_STATE_HOME/torven-programmer/interrupted-writes\n"
           "(default ~/.local/state/...).\n"
           "\n"
           "Exit status:\n"
           "  0  success\n"
           "  1  the device did not answer (MCU not respond), or sent more bytes than a unit "
           "sends\n"
           "  2  bad usage, or a file, port or backup folder that cannot be used\n"
           "  3  bytes that did not program, differences found by verify, or unstable bytes\n"
           "  4  \"Are you sure?\" answered no; nothing was written\n"
           "  5  an earlier write on the port did not finish; nothing was sent (see reset-done)\n";
}

} // namespace cli
