/*
 * Drives the window through Boot over a BusyLink whose whileWaiting hook runs while the command
 * waits on the link. From inside that hook the tests check several things: input to the window is
 * dropped, the command's own message box still takes its answer, a close waits for the end, and
 * only popups of dialogs take keys. opens counts how often the port was opened, that is, how many
 * commands reached the device.
 */
#include "WindowFixture.h"
#include "device/BootLoaderImage.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
struct BusyFixture : WindowFixture {
    BusyLink busyLink{log};
    BusyFixture() {
        makeWindow(busyLink);
        window->start();
        window->show();
        // Only the byte that completes the boot loader image gets an answer, 300 ms later, so Boot
        // waits once and then ends with "MCU is ready".
        busyLink.responder = [](ScriptedLink& l, std::uint8_t) {
            if (l.sent.size() == device::BootLoaderImage.size()) {
                l.arrive(0x0A, 300ms);
            }
        };
    }
};
} // namespace

TEST(WhileACommandRuns, ClicksAndKeysInTheWindowAreDroppedNotReplayed) {
    BusyFixture f;
    // A click, a Space on the focused Boot button and a click on Edit in the menu bar would each
    // start something; processEvents delivers them inside the wait, not after it.
    f.busyLink.whileWaiting = [&f] {
        EXPECT_TRUE(f.window->busy());
        QTest::mouseClick(f.window->bootButton, Qt::LeftButton);
        f.window->bootButton->setFocus();
        QTest::keyClick(f.window->bootButton, Qt::Key_Space);
        QTest::mouseClick(f.window->menuBar(), Qt::LeftButton, {},
                          f.window->menuBar()->actionGeometry(f.window->editAction).center());
        QApplication::processEvents();
    };
    f.window->bootAction->trigger();
    QApplication::processEvents();
    EXPECT_EQ(f.busyLink.opens, 1) << "a second Boot started";
    EXPECT_FALSE(f.window->busy());
    // Input after the command is taken as usual.
    QTest::mouseClick(f.window->bootButton, Qt::LeftButton);
    // The same click now opens the port again, so the earlier ones were dropped rather than
    // queued.
    EXPECT_EQ(f.busyLink.opens, 2);
}

TEST(WhileACommandRuns, AMessageBoxOfTheCommandStillTakesItsAnswer) {
    BusyFixture f;
    f.window->SetDeviceCommandsEnabled(true);
    // Cancel answers the box Write shows before it opens the port; no open means the answer
    // reached Write although a command was running.
    f.messages.answers = {seams::MsgAnswer::Cancel};
    f.window->writeButton->click();
    EXPECT_EQ(f.busyLink.opens, 0) << "the Cancel reached the command";
}

TEST(WhileACommandRuns, ACloseRequestIsCarriedOutWhenTheCommandEnds) {
    BusyFixture f;
    f.busyLink.whileWaiting = [&f] {
        // The close is held: window and working file stay until Boot ends, then the window hides,
        // the file is removed and the port is closed.
        f.window->close();
        EXPECT_TRUE(f.window->isVisible()) << "closed in the middle of a command";
        EXPECT_TRUE(std::filesystem::exists(f.workFile()));
    };
    f.window->bootAction->trigger();
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(f.workFile()));
    EXPECT_FALSE(f.busyLink.isOpen());
    EXPECT_EQ(f.log.back(), BoxEntry(seams::MsgStyle::Information, "", "MCU is ready"));
    EXPECT_TRUE(f.window->readButton->isEnabled()) << "the command ran to its end first";
}

TEST(WhileACommandRuns, PopupsOfItsDialogsTakeInputButTheWindowsMenusDoNot) {
    BusyFixture f;
    QMenu* submenu = f.window->setupMenu->addMenu("More");
    submenu->addAction("Item");
    f.busyLink.whileWaiting = [&f, submenu] {
        // As a file dialog's context menu is built: a menu of a widget inside
        // a dialog of the window.
        QDialog dialog(f.window.get());
        QWidget list(&dialog);
        QMenu contextMenu(&list);
        contextMenu.addAction("Rename");
        // A context menu of a widget in a dialog of the window must close on Escape; the window's
        // File menu and a submenu added to its Setup menu must ignore the key.
        const struct {
            QMenu* menu;
            bool takesInput;
        } popups[] = {{&contextMenu, true}, {f.window->fileMenu, false}, {submenu, false}};
        for (const auto& popup : popups) {
            popup.menu->popup(f.window->geometry().center());
            ASSERT_TRUE(popup.menu->isVisible());
            QTest::keyClick(popup.menu, Qt::Key_Escape);
            // Escape closes a menu that takes input, so visibility afterwards is the opposite of
            // takesInput; hide() leaves each menu closed for the next row.
            EXPECT_EQ(popup.menu->isVisible(), !popup.takesInput)
                << popup.menu->title().toStdString() << " "
                << popup.menu->actions().front()->text().toStdString();
            popup.menu->hide();
        }
    };
    f.window->bootAction->trigger();
    EXPECT_EQ(f.busyLink.sent.size(), device::BootLoaderImage.size()) << "the test ran inside Boot";
}
