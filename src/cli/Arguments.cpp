#include "cli/Arguments.h"

#include "device/PortMap.h"

#include <array>
#include <string_view>

namespace cli {

namespace {
struct VerbSpelling {
    Verb verb;
    std::string_view name;
    bool takesFile;
};

constexpr std::array<VerbSpelling, 6> kVerbs = {{
    {Verb::Boot, "boot", false},
    {Verb::Read, "read", true},
    {Verb::Write, "write", true},
    {Verb::Verify, "verify", true},
    {Verb::Diff, "diff", true},
    {Verb::ResetDone, "reset-done", false},
}};

const VerbSpelling* FindVerb(std::string_view word) {
    for (const auto& spelling : kVerbs) {
        if (spelling.name == word) {
            return &spelling;
        }
    }
    return nullptr;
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
    const std::string portPrefix = "--port=";
    const VerbSpelling* awaitingFile = nullptr;
    // A word that is not an option: a command, or the file of the command
    // before it. The options may stand between the two: "read --twice a.bin".
    auto takeWord = [&](const std::string& word) {
        if (awaitingFile != nullptr) {
            result.steps.push_back({awaitingFile->verb, word});
            awaitingFile = nullptr;
        } else if (const VerbSpelling* verb = FindVerb(word)) {
            if (verb->takesFile) {
                awaitingFile = verb;
            } else {
                result.steps.push_back({verb->verb, {}});
            }
        } else {
            return false;
        }
        return true;
    };
    // After "--" every word is a command or a file, so a file may be called
    // "-x.bin" or "--yes".
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool isOption = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (!isOption) {
            if (word.empty() && awaitingFile == nullptr) {
                return refuse("an empty argument");
            }
            if (!takeWord(word)) {
                return refuse("unknown command '" + word + "'");
            }
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            result.action = Arguments::Action::Help;
            return result;
        } else if (word == "--version") {
            result.action = Arguments::Action::Version;
            return result;
        } else if (word == "--yes" || word == "-y") {
            result.yes = true;
        } else if (word == "--no-backup") {
            result.noBackup = true;
        } else if (word == "--twice") {
            result.twice = true;
        } else if (word == "--port" || word.rfind(portPrefix, 0) == 0) {
            std::string device;
            if (word == "--port") {
                if (i + 1 >= arguments.size()) {
                    return refuse("--port needs a device");
                }
                device = arguments[++i];
            } else {
                device = word.substr(portPrefix.size());
            }
            if (device.empty()) {
                return refuse("--port needs a device");
            }
            result.port = device;
        } else {
            return refuse("unknown option '" + word + "'");
        }
    }
    if (awaitingFile != nullptr) {
        return refuse(std::string(awaitingFile->name) + " needs a FILE");
    }
    if (result.steps.empty()) {
        return refuse("no command given");
    }
    if (result.port.empty()) {
        result.port = device::PortMap{}.com1;
    }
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
           "  boot           upload the loader and wait for its ready byte\n"
           "  read FILE      read the 256 bytes into FILE\n"
           "  write FILE     read the device (backup), then program FILE into it\n"
           "  verify FILE    read the device and list every offset that differs from FILE\n"
           "  diff FILE      read the device and map the bytes a write of FILE would change\n"
           "  reset-done     say that the unit has been reset into its bootstrap after a write\n"
           "                 that did not finish; until then every command on the port refuses\n"
           "\n"
           "Options:\n"
           "  --port DEVICE  the serial device (default: what COM1 maps to, " +
           device::PortMap{}.com1 +
           ")\n"
           "  --yes, -y      write without asking \"Are you sure?\" (needed off a terminal)\n"
           "  --no-backup    write without reading and keeping the device's content first\n"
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
