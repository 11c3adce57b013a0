#pragma once

#include <QCommandLineParser>
#include <QStringList>

namespace options {

// QCommandLineParser names an unknown option without its dashes or value,
// and a switch given a value ("--yes=no") only in its own words. The user
// knows either by the word typed: this gives the first such word before "--"
// (words[0] is the program's name), else the parser's own text.
// takingValues: the names of the options that take a value.
QString RefusedOption(const QCommandLineParser& parser, const QStringList& words,
                      const QStringList& takingValues);

} // namespace options
