// The window in the middle of a Read and of a Write on the simulated unit:
// what it offers and what its status bar says while the bytes go, and after.
#include "WindowOnSimulatedUnit.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

using namespace testing_support;
using seams::MsgStyle;

namespace {
struct Command {
    const char* name;
    void (app::MainWindow::*run)();
    // The status bar's second field half-way through; its first number is
    // the progress bar's value.
    const char* halfWay;
    // The box that says the command went through: its start.
    MsgStyle finishedStyle;
    const char* finishedTitle;
    const char* finished;
};

const Command kCommands[] = {
    {"Read", &app::MainWindow::readUnit, "byte (\\d+) of 256", MsgStyle::Information, "Read",
     "Reading is finished"},
    {"Write", &app::MainWindow::writeUnit, "cell (\\d+) of 256 \u00B7 \\d+:\\d\\d left",
     MsgStyle::Ok, "", "Writing is finished. Number of errors=0"},
};

void PrintTo(const Command& command, std::ostream* out) {
    *out << command.name;
}

class CommandInProgress : public testing::TestWithParam<Command> {};
} // namespace

TEST_P(CommandInProgress, BootReadAndWriteAreGreyedAndTheStatusBarCountsItsProgress) {
    const Command& command = GetParam();
    WindowOnSimulatedUnit w;
    w.window->bootUnit();
    ASSERT_EQ(w.log.back(), BoxEntry(MsgStyle::Information, "", "MCU is ready"));
    w.window->workImage().replace(Ramp(256, 0x10));

    // Found by their design names, as the object tree shows them.
    std::vector<QObject*> commands;
    for (const char* name : {"cmdBoot", "cmdRead", "cmdWrite"}) {
        commands.push_back(w.window->findChild<QPushButton*>(name));
    }
    for (const char* name : {"mnuBoot", "mnuRead", "mnuWrite"}) {
        commands.push_back(w.window->findChild<QAction*>(name));
    }
    auto* progress = w.window->findChild<QProgressBar*>("ProgressBar1");
    auto* detail = w.window->findChild<QLabel*>("ProgressDetail");
    ASSERT_TRUE(std::ranges::none_of(commands, [](QObject* found) { return found == nullptr; }));
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(detail, nullptr);
    const auto enabled = [&commands] {
        std::vector<std::string> names;
        for (QObject* object : commands) {
            const auto* button = qobject_cast<QPushButton*>(object);
            const auto* action = qobject_cast<QAction*>(object);
            if (button != nullptr ? button->isEnabled() : action->isEnabled()) {
                names.push_back(object->objectName().toStdString());
            }
        }
        return names;
    };
    ASSERT_EQ(enabled().size(), commands.size()) << "all six are offered before the command";

    int waits = 0;
    std::vector<std::string> enabledWhileRunning;
    std::optional<int> halfWayValue;
    std::string halfWayDetail;
    w.line->whileWaiting = [&] {
        ++waits;
        for (const auto& name : enabled()) {
            enabledWhileRunning.push_back(name);
        }
        if (!halfWayValue && progress->value() >= 128) {
            halfWayValue = progress->value();
            halfWayDetail = detail->text().toStdString();
        }
    };
    (w.window.get()->*command.run)();
    w.line->whileWaiting = nullptr;

    ASSERT_GT(waits, 0);
    EXPECT_EQ(enabledWhileRunning, std::vector<std::string>{}) << command.name;
    ASSERT_TRUE(halfWayValue) << command.name << " never got half-way";
    std::smatch counted;
    ASSERT_TRUE(std::regex_match(halfWayDetail, counted, std::regex(command.halfWay)))
        << halfWayDetail;
    EXPECT_EQ(std::stoi(counted[1]), *halfWayValue) << halfWayDetail;

    // The command went through; the six are offered again and the field
    // says how long it took.
    EXPECT_TRUE(w.log.back().starts_with(
        BoxEntry(command.finishedStyle, command.finishedTitle, command.finished)))
        << w.log.back();
    EXPECT_EQ(enabled().size(), commands.size()) << command.name;
    EXPECT_TRUE(std::regex_match(detail->text().toStdString(), std::regex("done in \\d+:\\d\\d")))
        << detail->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandInProgress, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) {
                             return std::string(info.param.name);
                         });
