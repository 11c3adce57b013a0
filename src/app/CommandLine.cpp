#include "app/CommandLine.h"

namespace app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    auto refuse = [&result](std::string why) {
        result.action = CommandLine::Action::Refuse;
        result.error = std::move(why);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        }
        std::string* target = nullptr;
        std::string name;
        std::string value;
        bool hasValue = false;
        for (const char* option : {"--com1", "--com2"}) {
            const std::string prefix = std::string(option) + "=";
            if (argument == option) {
                name = option;
            } else if (argument.rfind(prefix, 0) == 0) {
                name = option;
                value = argument.substr(prefix.size());
                hasValue = true;
            }
        }
        if (name.empty()) {
            return refuse("unknown argument '" + argument + "'");
        }
        target = name == "--com1" ? &result.ports.com1 : &result.ports.com2;
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                return refuse(name + " needs a device");
            }
            value = arguments[++i];
        }
        if (value.empty()) {
            return refuse(name + " needs a device");
        }
        *target = value;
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
