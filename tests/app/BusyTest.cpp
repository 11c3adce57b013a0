#include "FormFixture.h"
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
struct BusyFixture : FormFixture {
    BusyLink busyLink{log};
    BusyFixture() {
        makeForm(busyLink);
        form->Form_Load();
        form->show();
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
    f.busyLink.whileWaiting = [&f] {
        EXPECT_TRUE(f.form->busy());
        QTest::mouseClick(f.form->cmdBoot, Qt::LeftButton);
        f.form->cmdBoot->setFocus();
        QTest::keyClick(f.form->cmdBoot, Qt::Key_Space);
        QTest::mouseClick(f.form->menuBar(), Qt::LeftButton, {},
                          f.form->menuBar()->actionGeometry(f.form->mnuEdit).center());
        QApplication::processEvents();
    };
    f.form->mnuBoot->trigger();
    QApplication::processEvents();
    EXPECT_EQ(f.busyLink.opens, 1) << "a second Boot started";
    EXPECT_FALSE(f.form->busy());
    // Input after the command is taken as usual.
    QTest::mouseClick(f.form->cmdBoot, Qt::LeftButton);
    EXPECT_EQ(f.busyLink.opens, 2);
}

TEST(WhileACommandRuns, AMessageBoxOfTheCommandStillTakesItsAnswer) {
    BusyFixture f;
    f.form->SetDeviceCommandsEnabled(true);
    f.messages.answers = {seams::MsgAnswer::Cancel};
    f.form->cmdWrite->click();
    EXPECT_EQ(f.busyLink.opens, 0) << "the Cancel reached the command";
}

TEST(WhileACommandRuns, ACloseRequestIsCarriedOutWhenTheCommandEnds) {
    BusyFixture f;
    f.busyLink.whileWaiting = [&f] {
        f.form->close();
        EXPECT_TRUE(f.form->isVisible()) << "closed in the middle of a command";
        EXPECT_TRUE(std::filesystem::exists(f.workFile()));
    };
    f.form->mnuBoot->trigger();
    EXPECT_FALSE(f.form->isVisible());
    EXPECT_FALSE(std::filesystem::exists(f.workFile()));
    EXPECT_FALSE(f.busyLink.isOpen());
    EXPECT_EQ(f.log.back(), BoxEntry(seams::MsgStyle::Information, "", "MCU is ready"));
    EXPECT_TRUE(f.form->cmdRead->isEnabled()) << "the command ran to its end first";
}

TEST(WhileACommandRuns, PopupsOfItsDialogsTakeInputButTheWindowsMenusDoNot) {
    BusyFixture f;
    QMenu* submenu = f.form->mnuSetup->addMenu("More");
    submenu->addAction("Item");
    f.busyLink.whileWaiting = [&f, submenu] {
        // As a file dialog's context menu is built: a menu of a widget inside
        // a dialog of the window.
        QDialog dialog(f.form.get());
        QWidget list(&dialog);
        QMenu contextMenu(&list);
        contextMenu.addAction("Rename");
        const struct {
            QMenu* menu;
            bool takesInput;
        } popups[] = {{&contextMenu, true}, {f.form->mnuFile, false}, {submenu, false}};
        for (const auto& popup : popups) {
            popup.menu->popup(f.form->geometry().center());
            ASSERT_TRUE(popup.menu->isVisible());
            QTest::keyClick(popup.menu, Qt::Key_Escape);
            EXPECT_EQ(popup.menu->isVisible(), !popup.takesInput)
                << popup.menu->title().toStdString() << " "
                << popup.menu->actions().front()->text().toStdString();
            popup.menu->hide();
        }
    };
    f.form->mnuBoot->trigger();
    EXPECT_EQ(f.busyLink.sent.size(), device::BootLoaderImage.size()) << "the test ran inside Boot";
}
