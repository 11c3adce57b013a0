#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

enum class Verb { Boot, Read, Write, Verify, Diff, ResetDone, Ports, History, Show, Restore };

struct Step {
    Verb verb;
    std::filesystem::path file; // empty for boot, reset-done, ports, history and show
    std::string entry = {};     // show's and restore's ENTRY
};

// One call: the options apply to every step, the steps run in the order given
// over one session with the device.
struct Arguments {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    std::string port;       // empty: the device COM1 maps to
    bool yes = false;       // write without asking "Are you sure?"
    bool noBackup = false;  // write without keeping the device's content first
    bool fast = false;      // boot sends the fast loader; write expects it
    bool everyCell = false; // a fast write writes all 256 cells, not only those that differ
    bool twice = false;     // read and verify read the device two times
    // Notes of unfinished writes on other ports are of other units.
    bool differentUnit = false;

    // For the history of commands.
    bool portGiven = false;        // history lists only the entries of `port`
    int last = 0;                  // history lists the newest this many; 0: all
    bool json = false;             // history prints the entries as JSON
    bool prune = false;            // history removes the backups the keeping rule lets go
    std::filesystem::path against; // show maps the entry's image against this file

    std::vector<Step> steps;
    std::string error; // why the arguments were refused
};

Arguments ParseArguments(const std::vector<std::string>& arguments);

const char* VerbName(Verb verb);

std::string Usage(const std::string& program);

} // namespace cli
