#include "FormFixture.h"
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
    link.responder = [answer](ScriptedLink& l, std::uint8_t) {
        if (l.sent.size() == device::BootLoaderImage.size()) {
            l.arrive(answer, 200ms);
        }
    };
}

std::string StatusText(app::Form1& form) {
    return form.StatusBar1->findChild<QLabel*>()->text().toStdString();
}
} // namespace

TEST(Lifecycle, StartCreatesTheImageAndEveryWayOfClosingDeletesIt) {
    for (const char* way : {"Exit", "close"}) {
        FormFixture f;
        EXPECT_TRUE(f.form->Form_Load());
        f.form->show();
        EXPECT_EQ(ReadFile(f.workFile()), std::vector<std::uint8_t>(256, 0xFF));
        if (std::string(way) == "Exit") {
            f.form->mnuExit->trigger();
        } else {
            f.form->close();
        }
        EXPECT_FALSE(f.form->isVisible()) << way;
        EXPECT_FALSE(std::filesystem::exists(f.workFile())) << way;
        EXPECT_TRUE(f.log.empty()) << "no message on a normal exit";
    }
}

TEST(Lifecycle, AnImageAlreadyGoneAtExitCausesNoMessage) {
    FormFixture f;
    f.form->Form_Load();
    std::filesystem::remove(f.workFile());
    f.form->close();
    EXPECT_TRUE(f.log.empty());
}

TEST(Lifecycle, ALeftOverImageIsReplaced) {
    FormFixture f;
    WriteFile(f.workFile(), Ramp(1000));
    f.form->Form_Load();
    EXPECT_EQ(ReadFile(f.workFile()), std::vector<std::uint8_t>(256, 0xFF));
}

TEST(Lifecycle, SomethingPlantedThatCannotBeReplacedStopsTheStartAndIsLeftAlone) {
    FormFixture f;
    std::filesystem::create_directory(f.workFile());
    WriteFile(f.workFile() / "inside", {0x01});
    EXPECT_FALSE(f.form->Form_Load()) << "the window must not run without its working image";
    EXPECT_EQ(f.log, std::vector<std::string>{BoxEntry(
                         seams::MsgStyle::Critical, "",
                         "Cannot replace " + f.workFile().string() +
                             ": Is a directory\nThe programmer keeps the image it works on in "
                             "that file and cannot start without it.")});
    f.form->close();
    EXPECT_EQ(ReadFile(f.workFile() / "inside"), std::vector<std::uint8_t>{0x01})
        << "shut-down deletes only its own file";
}

TEST(Lifecycle, ClosingClosesAnOpenPortAfterTheImageIsGone) {
    FormFixture f;
    f.form->Form_Load();
    std::string ignored;
    f.link.open(ignored);
    f.log.clear();
    f.form->close();
    EXPECT_FALSE(f.link.isOpen());
    EXPECT_EQ(f.log, std::vector<std::string>{"close"});
}

TEST(Commands, EachButtonRunsExactlyItsMenuTwin) {
    for (int which = 0; which < 3; ++which) {
        std::vector<std::string> viaMenu;
        std::vector<std::string> viaButton;
        for (bool button : {false, true}) {
            FormFixture f;
            f.form->Form_Load();
            f.form->SetDeviceCommandsEnabled(true);
            f.link.responder = [](ScriptedLink& l, std::uint8_t sent) { l.arrive(sent, kCellTime); };
            f.messages.answers = {seams::MsgAnswer::Cancel};
            f.log.clear();
            QAction* menus[] = {f.form->mnuBoot, f.form->mnuRead, f.form->mnuWrite};
            QPushButton* buttons[] = {f.form->cmdBoot, f.form->cmdRead, f.form->cmdWrite};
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
    FormFixture f;
    f.form->Form_Load();
    f.form->mnuCom2->trigger();
    EXPECT_FALSE(f.form->mnuCom1->isChecked());
    EXPECT_TRUE(f.form->mnuCom2->isChecked());
    f.form->mnuBoot->trigger();
    EXPECT_EQ(f.log.front(), "open COM2");

    f.form->mnuCom2->trigger();
    EXPECT_TRUE(f.form->mnuCom2->isChecked()) << "choosing the checked item changes nothing";
    f.form->mnuCom1->trigger();
    EXPECT_TRUE(f.form->mnuCom1->isChecked());
    EXPECT_FALSE(f.form->mnuCom2->isChecked());
    f.log.clear();
    f.form->mnuBoot->trigger();
    EXPECT_EQ(f.log.front(), "open COM1");
}

TEST(Commands, BootEnablesReadWhichFillsTheViewAndSilenceDisablesAgain) {
    FormFixture f;
    f.form->Form_Load();
    AnswerBoot(f.link, 0x0A);
    f.form->cmdBoot->click();
    EXPECT_TRUE(f.form->cmdRead->isEnabled());
    EXPECT_TRUE(f.form->mnuWrite->isEnabled());
    EXPECT_EQ(StatusText(*f.form), "MCU ready");

    f.link.responder = [](ScriptedLink& l, std::uint8_t) { l.arriveAll(Ramp(256), 1ms); };
    f.form->cmdRead->click();
    EXPECT_TRUE(f.form->Text3->toPlainText().startsWith("0400: 00 01 02 03"));
    EXPECT_EQ(StatusText(*f.form), "");

    f.link.responder = nullptr;
    f.form->cmdRead->click();
    EXPECT_FALSE(f.form->cmdRead->isEnabled());
    EXPECT_FALSE(f.form->mnuRead->isEnabled());
    EXPECT_TRUE(f.form->cmdBoot->isEnabled());
    EXPECT_EQ(StatusText(*f.form), "MCU not respond");
    EXPECT_TRUE(f.form->Text3->toPlainText().startsWith("0400: 00 01 02 03")) << "view kept";
}
