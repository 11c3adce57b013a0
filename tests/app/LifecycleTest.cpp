/*
 * Checks the main window's life and its device commands against a scripted serial link, with
 * message boxes and dialogs recorded in the fixture's log. Start writes a working image of 256
 * 0xFF bytes to the fixture's work file, and Exit or closing deletes it, without a message even
 * when the file is already gone. A start that cannot replace the file returns false and leaves
 * what it found alone. The command tests check that each button logs exactly what its menu twin
 * logs, that the Setup items keep one check mark, and that Boot, Read and a silent link switch
 * Read and Write on and off.
 */
#include "WindowFixture.h"
#include "device/BootLoaderImage.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
void AnswerBoot(ScriptedLink& link, std::uint8_t answer) {
    // Called for each byte sent; it answers once, 200 ms after the last byte of the boot loader
    // image.
    link.responder = [answer](ScriptedLink& l, std::uint8_t) {
        if (l.sent.size() == device::BootLoaderImage.size()) {
            l.arrive(answer, 200ms);
        }
    };
}

std::string StatusText(app::MainWindow& window) {
    // Reads the first QLabel under the status panel.
    return window.statusPanel->findChild<QLabel*>()->text().toStdString();
}
} // namespace

TEST(Lifecycle, StartCreatesTheImageAndEveryWayOfClosingDeletesIt) {
    for (const char* way : {"Exit", "close"}) {
        WindowFixture f;
        EXPECT_TRUE(f.window->start());
        f.window->show();
        // Start writes 256 bytes of 0xFF to the work file.
        EXPECT_EQ(ReadFile(f.workFile()), std::vector<std::uint8_t>(256, 0xFF));
        if (std::string(way) == "Exit") {
            f.window->exitAction->trigger();
        } else {
            f.window->close();
        }
        EXPECT_FALSE(f.window->isVisible()) << way;
        EXPECT_FALSE(std::filesystem::exists(f.workFile())) << way;
        // The log records boxes, so an empty log means no message came up.
        EXPECT_TRUE(f.log.empty()) << "no message on a normal exit";
    }
}

TEST(Lifecycle, AnImageAlreadyGoneAtExitCausesNoMessage) {
    WindowFixture f;
    f.window->start();
    std::filesystem::remove(f.workFile());
    f.window->close();
    EXPECT_TRUE(f.log.empty());
}

TEST(Lifecycle, ALeftOverImageIsReplaced) {
    WindowFixture f;
    // A 1000-byte leftover is replaced, not reused: start leaves 256 bytes of 0xFF.
    WriteFile(f.workFile(), Ramp(1000));
    f.window->start();
    EXPECT_EQ(ReadFile(f.workFile()), std::vector<std::uint8_t>(256, 0xFF));
}

TEST(Lifecycle, SomethingPlantedThatCannotBeReplacedStopsTheStartAndIsLeftAlone) {
    WindowFixture f;
    // A directory with a file inside it stands where the work file goes, so start cannot replace
    // it.
    std::filesystem::create_directory(f.workFile());
    WriteFile(f.workFile() / "inside", {0x01});
    EXPECT_FALSE(f.window->start()) << "the window must not run without its working image";
    EXPECT_EQ(f.log, std::vector<std::string>{BoxEntry(
                         seams::MsgStyle::Critical, "",
                         "Cannot replace " + f.workFile().string() +
                             ": Is a directory\nThe programmer keeps the image it works on in "
                             "that file and cannot start without it.")});
    f.window->close();
    // Closing after a failed start must not touch the directory's content.
    EXPECT_EQ(ReadFile(f.workFile() / "inside"), std::vector<std::uint8_t>{0x01})
        << "shut-down deletes only its own file";
}

TEST(Lifecycle, ClosingClosesAnOpenPortAfterTheImageIsGone) {
    WindowFixture f;
    f.window->start();
    ASSERT_TRUE(f.link.open());
    f.log.clear();
    f.window->close();
    EXPECT_FALSE(f.link.isOpen());
    // Deleting the image logs nothing, so the port's close is the only entry.
    EXPECT_EQ(f.log, std::vector<std::string>{"close"});
}

TEST(Commands, EachButtonRunsExactlyItsMenuTwin) {
    // which picks Boot, Read or Write. Each side runs in a fresh fixture so the two logs start
    // alike.
    for (int which = 0; which < 3; ++which) {
        std::vector<std::string> viaMenu;
        std::vector<std::string> viaButton;
        for (bool button : {false, true}) {
            WindowFixture f;
            f.window->start();
            f.window->SetDeviceCommandsEnabled(true);
            // Echoes each byte after kCellTime. Every box is answered Cancel, so both runs stop at
            // the same question.
            f.link.responder = [](ScriptedLink& l, std::uint8_t sent) { l.arrive(sent, kCellTime); };
            f.messages.answers = {seams::MsgAnswer::Cancel};
            f.log.clear();
            QAction* menus[] = {f.window->bootAction, f.window->readAction, f.window->writeAction};
            QPushButton* buttons[] = {f.window->bootButton, f.window->readButton,
                                      f.window->writeButton};
            if (button) {
                QTest::mouseClick(buttons[which], Qt::LeftButton);
                viaButton = f.log;
            } else {
                menus[which]->trigger();
                viaMenu = f.log;
            }
        }
        EXPECT_FALSE(viaMenu.empty());
        EXPECT_EQ(viaButton, viaMenu) << "command " << which;
    }
}

TEST(Commands, TheSetupMenuChoosesThePortAndKeepsOneCheckMark) {
    WindowFixture f;
    f.window->start();
    f.window->com2Action->trigger();
    EXPECT_FALSE(f.window->com1Action->isChecked());
    EXPECT_TRUE(f.window->com2Action->isChecked());
    f.window->bootAction->trigger();
    // The first thing Boot does is open the chosen port.
    EXPECT_EQ(f.log.front(), "open COM2");

    f.window->com2Action->trigger();
    EXPECT_TRUE(f.window->com2Action->isChecked()) << "choosing the checked item changes nothing";
    f.window->com1Action->trigger();
    EXPECT_TRUE(f.window->com1Action->isChecked());
    EXPECT_FALSE(f.window->com2Action->isChecked());
    f.log.clear();
    f.window->bootAction->trigger();
    EXPECT_EQ(f.log.front(), "open COM1");
}

TEST(Commands, BootEnablesReadWhichFillsTheViewAndSilenceDisablesAgain) {
    WindowFixture f;
    f.window->start();
    // With 0x0A as the answer, the status reads "MCU ready" and Read and Write are enabled.
    AnswerBoot(f.link, 0x0A);
    f.window->bootButton->click();
    EXPECT_TRUE(f.window->readButton->isEnabled());
    EXPECT_TRUE(f.window->writeAction->isEnabled());
    EXPECT_EQ(StatusText(*f.window), "MCU ready");

    f.link.responder = [](ScriptedLink& l, std::uint8_t) { l.arriveAll(Ramp(256), 1ms); };
    f.window->readButton->click();
    // The view numbers the first cell 0400.
    EXPECT_TRUE(f.window->hexView->toPlainText().startsWith("0400: 00 01 02 03"));
    EXPECT_EQ(StatusText(*f.window), "");

    // With no responder nothing answers, so Read fails: the device commands switch off, Boot stays
    // on and the view keeps the last image.
    f.link.responder = nullptr;
    f.window->readButton->click();
    EXPECT_FALSE(f.window->readButton->isEnabled());
    EXPECT_FALSE(f.window->readAction->isEnabled());
    EXPECT_TRUE(f.window->bootButton->isEnabled());
    EXPECT_EQ(StatusText(*f.window), "MCU not respond");
    EXPECT_TRUE(f.window->hexView->toPlainText().startsWith("0400: 00 01 02 03")) << "view kept";
}
