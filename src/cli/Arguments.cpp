/*
 * Turns the program's argument words into an Arguments value. Qt's QCommandLineParser handles the
 * options. The remaining positional words are paired with their verbs through the kVerbs table
 * into an ordered list of steps. The result is a Run with those steps and the option flags, a Help
 * or Version request, or a Refuse that carries the reason in error and has no steps. Words go into
 * Qt as Latin-1 and come back through Bytes, so file, device and entry names keep their exact
 * bytes. VerbName and Usage use the same table, and Usage also uses the default port.
 */
#include "cli/Arguments.h"

#include "device/PortMap.h"
#include "options/RefusedOption.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <string_view>

namespace cli {

namespace {
// One row of the verb table: the enum value, the word typed for it, and whether a word must follow
// it, which the positional loop in ParseArguments uses to decide whether to wait for one.
struct VerbSpelling {
    Verb verb;
    std::string_view name;
    const char* operand; // the word that follows it: "FILE", "ENTRY"; null when none
};

// FindVerb maps a typed word to a row here and VerbName maps a verb back, so a new verb needs a
// row here and a larger array count; show and restore are also named in ParseArguments, which puts
// their word in entry instead of file.
constexpr std::array<VerbSpelling, 10> kVerbs = {{
    {Verb::Boot, "boot", nullptr},
    {Verb::Read, "read", "FILE"},
    {Verb::Write, "write", "FILE"},
    {Verb::Verify, "verify", "FILE"},
    {Verb::Diff, "diff", "FILE"},
    {Verb::ResetDone, "reset-done", nullptr},
    {Verb::Ports, "ports", nullptr},
    {Verb::History, "history", nullptr},
    {Verb::Show, "show", "ENTRY"},
    {Verb::Restore, "restore", "ENTRY"},
}};

// A linear search for an exact, case-sensitive match of the whole word: "Read" or "rea" give null,
// and the caller refuses them as unknown commands.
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

// Reverses the Latin-1 widening in ParserWords: each character below 256 becomes its one byte
// again, so a word typed as the two bytes C3 A9 reaches Qt as two characters and comes back as the
// same two bytes.
std::string Bytes(const QString& word) {
    return word.toLatin1().toStdString();
}

} // namespace

// The rows are built from string literals, so data() points to a terminated C string; "?" is
// returned only for a value that has no row in kVerbs.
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
    // Every refusal goes through here: it marks the result Refuse, keeps the reason, drops any
    // steps already collected and returns a copy, so a caller that sees Refuse never finds
    // half-built steps.
    auto refuse = [&result](std::string why) {
        result.action = Arguments::Action::Refuse;
        result.error = std::move(why);
        result.steps.clear();
        return result;
    };
    QCommandLineParser parser;
    // "-yes" is one word for --yes, never -y, -e and -s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // port, last and against are the only options that take a value; their names are also handed
    // to RefusedOption below.
    const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("DEVICE"));
    const QCommandLineOption yes(QStringList{QStringLiteral("yes"), QStringLiteral("y")});
    const QCommandLineOption noBackup(QStringLiteral("no-backup"));
    const QCommandLineOption twice(QStringLiteral("twice"));
    const QCommandLineOption fast(QStringLiteral("fast"));
    const QCommandLineOption everyCell(QStringLiteral("every-cell"));
    const QCommandLineOption differentUnit(QStringLiteral("different-unit"));
    const QCommandLineOption last(QStringLiteral("last"), {}, QStringLiteral("N"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption prune(QStringLiteral("prune"));
    const QCommandLineOption against(QStringLiteral("against"), {}, QStringLiteral("FILE"));
    parser.addOptions({port, yes, noBackup, twice, fast, everyCell, differentUnit, last, json,
                       prune, against,
                       QCommandLineOption(QStringList{QStringLiteral("help"), QStringLiteral("h")}),
                       QCommandLineOption(QStringLiteral("version"))});
    const QStringList words = ParserWords(arguments);
    // A false result is not acted on yet: help, version and the more precise missing-value
    // messages below are checked first.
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
    // Because this runs before the !parsed refusal below, a --port without a device gets this
    // message rather than the general unknown-option one.
    if (parser.isSet(port) && (devices.isEmpty() || devices.contains(QString()))) {
        return refuse("--port needs a device");
    }
    // The same test for the other two value options, each named by its first name: "--last" at the
    // end of the line gives "--last needs a number", and "--against=" gives "--against needs a
    // FILE".
    for (const auto& [option, what] : {std::pair{&last, "a number"}, {&against, "a FILE"}}) {
        const QStringList values = parser.values(*option);
        if (parser.isSet(*option) && (values.isEmpty() || values.contains(QString()))) {
            return refuse("--" + Bytes(option->names().first()) + " needs " + what);
        }
    }
    // Whatever parse still rejected is reported as an unknown option; RefusedOption picks the word
    // to quote from the parser, the words and the names of the options that take a value.
    if (!parsed) {
        return refuse("unknown option '" +
                      Bytes(options::RefusedOption(parser, words,
                                                   port.names() + last.names() + against.names())) +
                      "'");
    }

    // The commands and files in the order given; the options that stood
    // between them are already taken, so "read --twice a.bin" reads a.bin.
    const VerbSpelling* awaiting = nullptr;
    // awaiting holds a verb that still wants its word. The next word is taken as that verb's
    // operand whatever it says, even an empty word or a verb's spelling, so "write read" writes a
    // file named read.
    for (const QString& positional : parser.positionalArguments()) {
        const std::string word = Bytes(positional);
        if (awaiting != nullptr &&
            (awaiting->verb == Verb::Show || awaiting->verb == Verb::Restore)) {
            // show and restore store their word as the step's entry and leave file empty; every
            // other operand becomes file.
            result.steps.push_back({awaiting->verb, {}, word});
            awaiting = nullptr;
        } else if (awaiting != nullptr) {
            result.steps.push_back({awaiting->verb, word});
            awaiting = nullptr;
        } else if (word.empty()) {
            return refuse("an empty argument");
        } else if (const VerbSpelling* verb = FindVerb(word)) {
            // A verb that takes no word becomes a step at once, so "boot read a.bin" gives two
            // steps: boot, then read of a.bin.
            if (verb->operand != nullptr) {
                awaiting = verb;
            } else {
                result.steps.push_back({verb->verb, {}});
            }
        } else {
            return refuse("unknown command '" + word + "'");
        }
    }
    // The line ended on a verb that still waits for its word, and the article follows the operand:
    // "show" alone gives "show needs an ENTRY", and "read" alone gives "read needs a FILE".
    if (awaiting != nullptr) {
        return refuse(std::string(awaiting->name) + " needs " +
                      (std::string_view(awaiting->operand) == "ENTRY" ? "an " : "a ") +
                      awaiting->operand);
    }
    // Reached when only options were given, such as "--yes" on its own.
    if (result.steps.empty()) {
        return refuse("no command given");
    }
    // These flags are taken for every step, and no check ties them to a verb, unlike the history
    // and show options below.
    result.yes = parser.isSet(yes);
    result.noBackup = parser.isSet(noBackup);
    result.twice = parser.isSet(twice);
    result.fast = parser.isSet(fast);
    result.everyCell = parser.isSet(everyCell);
    result.differentUnit = parser.isSet(differentUnit);
    // An option for a command that is not there would do nothing unseen.
    auto has = [&result](Verb verb) {
        return std::any_of(result.steps.begin(), result.steps.end(),
                           [verb](const Step& step) { return step.verb == verb; });
    };
    // "read a.bin --json" is refused with "--json is for history", but "history read a.bin --json"
    // passes, because the check only needs some step to be history.
    for (const auto* option : {&last, &json, &prune}) {
        if (parser.isSet(*option) && !has(Verb::History)) {
            return refuse("--" + Bytes(option->names().first()) + " is for history");
        }
    }
    if (parser.isSet(against) && !has(Verb::Show)) {
        return refuse("--against is for show");
    }
    // Only here is --last read as a number: toInt rejects "ten" and "5x", and values below 1 are
    // refused, so "--last 0" fails with '0' quoted; when the option is given twice, value() gives
    // the last one.
    if (parser.isSet(last)) {
        bool number = false;
        result.last = parser.value(last).toInt(&number);
        if (!number || result.last < 1) {
            return refuse("--last needs a number of entries from 1 up, not '" +
                          Bytes(parser.value(last)) + "'");
        }
    }
    result.json = parser.isSet(json);
    result.prune = parser.isSet(prune);
    // Without --against, value() is empty and so is the path, which show treats as no comparison.
    result.against = Bytes(parser.value(against));
    // True only when --port came with a non-empty device; history filters by port only then, while
    // the other commands still get the default device in port.
    result.portGiven = !devices.isEmpty();
    // Given twice, the last one counts.
    result.port = devices.isEmpty() ? device::PortMap{}.com1 : Bytes(devices.last());
    return result;
}

// Builds the help text by concatenation, putting the caller's program name into the usage and
// example lines and the default device from device::PortMap into the --port line.
std::string Usage(const std::string& program) {
    // Every line fits an 80-column terminal.
    return "Usage: " + program +
           " [OPTIONS] COMMAND [FILE|ENTRY] [COMMAND [FILE|ENTRY]...]\n"
           "Boots, reads, writes and checks the 256-byte EEPROM of the unit's\n"
           "microcontroller over a serial line, with the same exchanges and messages as the\n"
           "window. Several commands run in one call, in order, and the first failure ends\n"
           "the call.\n"
           "\n"
           "Commands:\n"
           "  boot           upload the loader and wait for its ready byte (--fast: the\n"
           "                 fast loader)\n"
           "  read FILE      read the 256 bytes into FILE\n"
           "  write FILE     read the device (backup), then program FILE into it: with the\n"
           "                 fast loader only the cells that differ, then all 256 are read\n"
           "                 back\n"
           "  verify FILE    read the device and list every offset that differs from FILE\n"
           "  diff FILE      read the device and map the bytes a write of FILE would\n"
           "                 change; exit status 0 when none would, 1 when some would\n"
           "  ports          list the serial ports the system reports, with what it knows\n"
           "                 of each: description, maker, USB ids, serial number, by-id link\n"
           "  reset-done     say that the unit has been reset into its bootstrap after a\n"
           "                 write that did not finish; until then every command on the\n"
           "                 port refuses\n"
           "  history        list the commands sent to units, newest first: time, program,\n"
           "                 port, command, outcome, cells written and failed, backup\n"
           "  show ENTRY     an entry of the history in full and, while its backup is kept,\n"
           "                 its image: as a hex dump, or the cells in which it differs\n"
           "                 from --against FILE\n"
           "  restore ENTRY  write an entry's image back to the unit, as write does: the\n"
           "                 question, a backup of what the unit holds first, the checks\n"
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
           "  --different-unit\n"
           "                 a write that did not finish on another port was to another\n"
           "                 unit: go on without asking\n"
           "  --twice        read and verify read the device twice; a byte that differs\n"
           "                 between the reads is reported as unstable and FILE is not\n"
           "                 written\n"
           "  --last N       history lists only the newest N entries\n"
           "  --json         history prints the entries as JSON, one a line\n"
           "  --prune        history removes the backups the keeping rule lets go, and says\n"
           "                 which\n"
           "  --against FILE\n"
           "                 show maps the entry's image against FILE\n"
           "  --help, -h     show this text\n"
           "  --version      show the program's version\n"
           "  --             the words after it are commands and files, never options\n"
           "\n"
           "Every completed read is kept as a backup in\n"
           "$XDG_DATA_HOME/torven-programmer/backups (default\n"
           "~/.local/share/torven-programmer/backups), listed in index.txt there, and every\n"
           "command sent to a unit is recorded in history.jsonl beside that folder.\n"
           "Backups are kept by rule: every one of the last 30 days and the last 100 of each\n"
           "port, and each port's last backup before a write; history --prune removes the\n"
           "others, and their entries stay, marked removed. The rule is set in\n"
           "$XDG_CONFIG_HOME/torven-programmer/backups.conf (default ~/.config/...) or by\n"
           "TORVEN_KEEP_DAYS and TORVEN_KEEP_PER_PORT (a number, or \"all\" for no limit).\n"
           "Restore one with: " +
           program +
           " --port DEVICE restore ENTRY\n"
           "\n"
           "A write that does not finish (no answer, the cable pulled, the program stopped)\n"
           "leaves the unit waiting for the rest of its data: anything sent to it then\n"
           "would be programmed into its cells. Every later command on that port refuses\n"
           "until the unit has been reset into its bootstrap and\n"
           "  " +
           program +
           " --port DEVICE reset-done\n"
           "is run. The notes are kept in\n"
           "$XDG_STATE_HOME/torven-programmer/interrupted-writes (default\n"
           "~/.local/state/...).\n"
           "\n"
           "Exit status:\n"
           "  0  success\n"
           "  1  the device did not answer (MCU not respond), or sent more bytes than a\n"
           "     unit sends; for a diff that ends the call: a write would change bytes\n"
           "  2  bad usage, or a file, port or backup folder that cannot be used; for\n"
           "     diff: any trouble, a device that did not answer among them\n"
           "  3  bytes that did not program, differences found by verify, or unstable bytes\n"
           "  4  \"Are you sure?\" answered no; nothing was written\n"
           "  5  an earlier write on the port did not finish; nothing was sent (see\n"
           "     reset-done)\n";
}

} // namespace cli
