// What the window hands to the device commands and keeps from them: the
// working file's bytes on their way to a Write, the unit's bytes on their way
// back from a Read, and the report and backup that follow.
#include "WindowFixture.h"
#include "device/BootLoaderImage.h"
#include "image/HexText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>
#include <stdlib.h>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgAnswer;
using seams::MsgStyle;

namespace {
// A window whose unit is booted and echoes every byte written to it.
struct BootedWindow : WindowFixture {
    BootedWindow() {
        window->start();
        window->SetDeviceCommandsEnabled(true);
        link.responder = [](ScriptedLink& l, std::uint8_t sent) {
            if (l.sent.size() >= 2) {
                l.arrive(sent, kCellTime);
            }
        };
        log.clear();
    }

    // The working file changed behind the window's back, as an editor or
    // another program can.
    void replaceWorkFile(const std::vector<std::uint8_t>& bytes) {
        window->workImage().close();
        WriteFile(workFile(), bytes);
        window->workImage().reopen();
    }

    std::string view() { return window->hexView->toPlainText().toStdString(); }
};

std::string ViewOf(const std::vector<std::uint8_t>& bytes) {
    std::string text = image::HexText(bytes);
    std::erase(text, '\r');
    return text;
}
} // namespace

TEST(WindowRead, LeavesTheWorkingFileExactlyTheUnitsBytes) {
    for (std::size_t length : {3u, 300u}) {
        BootedWindow f;
        f.replaceWorkFile(std::vector<std::uint8_t>(length, 0x77));
        f.link.responder = [](ScriptedLink& l, std::uint8_t) { l.arriveAll(Ramp(256, 0x40), 1ms); };
        f.window->readButton->click();
        EXPECT_EQ(ReadFile(f.workFile()), Ramp(256, 0x40))
            << "a working file of " << length << " bytes";
        EXPECT_EQ(f.view(), ViewOf(Ramp(256, 0x40)));
    }
}

TEST(WindowWrite, ShowsWhatTheWorkingFileHoldsBeforeAskingAndSendsExactlyThat) {
    BootedWindow f;
    f.replaceWorkFile({0x01, 0x02, 0x03});
    ASSERT_EQ(f.view(), ViewOf(std::vector<std::uint8_t>(256, 0xFF))) << "the view is stale";
    f.messages.answers = {MsgAnswer::Cancel};
    f.window->writeButton->click();
    EXPECT_EQ(f.view(), ViewOf({0x01, 0x02, 0x03})) << "the user confirms what is shown";
    EXPECT_TRUE(f.link.sent.empty());

    f.window->writeButton->click();
    std::vector<std::uint8_t> expected = {0x57, 0x01, 0x02, 0x03};
    expected.resize(257, 0xFF); // offsets the short image lacks ("--") go as FF
    EXPECT_EQ(f.link.sent, expected);
}

TEST(WindowWrite, OnlyTheFirst256BytesOfALongerImageAreSent) {
    BootedWindow f;
    f.replaceWorkFile(Ramp(400));
    f.window->writeButton->click();
    auto expected = Ramp(256);
    expected.insert(expected.begin(), 0x57);
    EXPECT_EQ(f.link.sent, expected);
    EXPECT_EQ(ReadFile(f.workFile()), Ramp(400)) << "Write never changes the image";
}

TEST(WindowWrite, TheReportBoxCarriesTheApplicationTitleAndNoIcon) {
    BootedWindow f;
    f.link.responder = [](ScriptedLink& l, std::uint8_t sent) {
        if (l.sent.size() >= 2) {
            l.arrive(l.sent.size() == 7 ? static_cast<std::uint8_t>(sent ^ 1) : sent, kCellTime);
        }
    };
    f.window->writeButton->click();
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ(f.log.back(),
              BoxEntry(MsgStyle::Ok, "",
                       "Writing is finished. Number of errors=1\r\n05 \r\nCells that differ: 0405. "
                       "Write again; a cell that keeps differing does not program (a worn or "
                       "faulty EEPROM)."));
}

TEST(WindowWrite, AfterAWriteCutShortBootAsksBeforeSendingAnything) {
    BootedWindow f;
    f.link.responder = [](ScriptedLink& l, std::uint8_t sent) {
        if (l.sent.size() >= 2 && l.sent.size() < 12) {
            l.arrive(sent, kCellTime);
        }
    };
    f.window->writeButton->click();
    ASSERT_FALSE(f.window->readButton->isEnabled()) << "the write ended without an answer";
    f.link.sent.clear();
    f.log.clear();
    f.messages.answers = {MsgAnswer::Cancel};
    f.window->bootButton->click();
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_TRUE(f.log[0].starts_with(BoxEntry(MsgStyle::OkCancel, "Boot", "The last write to")))
        << f.log[0];
    EXPECT_TRUE(f.link.sent.empty());
}

TEST(WindowRead, ABackupThatCannotBeKeptIsToldAfterTheReadItselfCompleted) {
    BootedWindow f;
    // The data folder cannot be made: a file stands where its parent should be.
    WriteFile(f.folder / "not-a-folder", {});
    const std::string old = ::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", (f.folder / "not-a-folder" / "data").c_str(), 1);
    // The window takes the user's folders as it starts.
    f.makeWindow(f.link);
    ::setenv("XDG_DATA_HOME", old.c_str(), 1);
    f.window->start();
    f.window->SetDeviceCommandsEnabled(true);
    f.log.clear();
    f.link.responder = [](ScriptedLink& l, std::uint8_t) { l.arriveAll(Ramp(256, 0x40), 1ms); };
    f.window->readButton->click();
    EXPECT_EQ(ReadFile(f.workFile()), Ramp(256, 0x40));
    ASSERT_GE(f.log.size(), 2u);
    EXPECT_EQ(f.log[f.log.size() - 2],
              BoxEntry(MsgStyle::Information, "Read", "Reading is finished"));
    EXPECT_TRUE(f.log.back().starts_with(
        BoxEntry(MsgStyle::Critical, "Read",
                 "The read is complete, but its backup could not be kept.\nCannot create")))
        << f.log.back();
}
