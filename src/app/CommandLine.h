#pragma once

#include "device/PortMap.h"

#include <QStringList>

#include <string>
#include <vector>

class QCommandLineParser;

namespace app {

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    device::PortMap ports;
    std::string error; // why the arguments were refused
};

// --com1 DEVICE, --com2 DEVICE (or --com1=DEVICE), --help and --version;
// anything else is refused.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string Usage(const std::string& program);

// QCommandLineParser names an unknown option without its dashes or value,
// and a switch given a value only in its own words. The user knows either by
// the word typed: this gives the first such word before "--" (words[0] is the
// program's name). takingValues: the names of the options that take a value.
QString RefusedOption(const QCommandLineParser& parser, const QStringList& words,
                      const QStringList& takingValues);

} // namespace app
