// The menus' keys and the Help menu, through the window's own widgets: keys
// pressed in the window, and the boxes and dialogs it shows.
#include "WindowFixture.h"
#include "app/AboutText.h"
#include "app/Layout.h"
#include "device/BootLoaderImage.h"
#include "torven/Version.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
// As a window manager does when the window is shown or a box over it closes;
// the offscreen platform leaves it to the test.
void Activate(app::MainWindow& window) {
    // Polls until the toolkit reports the window as active, failing the test if it never does.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; }));
}

// The window must be active for QTest's key clicks to reach its shortcuts.
void ShowActive(app::MainWindow& window) {
    window.start();
    window.show();
    Activate(window);
}

bool LogHas(const std::vector<std::string>& log, const std::string& start) {
    return std::any_of(log.begin(), log.end(),
                       [&start](const std::string& line) { return line.starts_with(start); });
}

// Acts on the modal widget the window opens once it is up, then leaves it.
template <typename Widget> void WhenShown(std::function<void(Widget&)> act) {
    // Runs once the modal's loop starts. A failed ASSERT returns from this lambda only.
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<Widget*>(QApplication::activeModalWidget()) != nullptr; }));
        act(*qobject_cast<Widget*>(QApplication::activeModalWidget()));
    });
}

std::string UserFolder(const char* variable, const std::string& name) {
    // The environment variable's value is used as it stands, followed by "/torven-programmer/" and
    // the name.
    return qEnvironmentVariable(variable).toStdString() + "/torven-programmer/" + name;
}
} // namespace

TEST(MenuKeys, EachKeyRunsItsCommand) {
    const struct {
        const char* name;
        QKeyCombination key;
        std::function<bool(WindowFixture&)> ran;
    } cases[] = {
        {"Ctrl+O", Qt::CTRL | Qt::Key_O,
         [](WindowFixture& f) { return LogHas(f.log, "open [Open]"); }},
        {"Ctrl+Shift+S", Qt::CTRL | Qt::SHIFT | Qt::Key_S,
         [](WindowFixture& f) { return LogHas(f.log, "save [Save as]"); }},
        {"F5", QKeyCombination(Qt::Key_F5),
         [](WindowFixture& f) { return f.link.sent == std::vector<std::uint8_t>{'R'}; }},
        {"Ctrl+Q", Qt::CTRL | Qt::Key_Q, [](WindowFixture& f) { return !f.window->isVisible(); }},
    };
    for (const auto& c : cases) {
        WindowFixture f;
        ShowActive(*f.window);
        // Without this, Read is disabled and F5 would send nothing.
        f.window->SetDeviceCommandsEnabled(true); // as after a BOOT
        QTest::keyClick(f.window.get(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(c.ran(f)) << c.name;
        f.window->close();
    }
}

TEST(MenuKeys, F5ReadsNothingUntilABootHasEnabledRead) {
    WindowFixture f;
    ShowActive(*f.window);
    QTest::keyClick(f.window.get(), Qt::Key_F5);
    EXPECT_TRUE(f.link.sent.empty());
    // No bytes and no port open: the key reached a disabled action.
    EXPECT_EQ(f.link.opens, 0);
}

TEST(MenuKeys, KeysPressedWhileACommandRunsStartNothing) {
    WindowFixture f;
    BusyLink line{f.log};
    f.makeWindow(line);
    ShowActive(*f.window);
    line.responder = [](ScriptedLink& l, std::uint8_t) {
        if (l.sent.size() == device::BootLoaderImage.size()) {
            l.arrive(0x0A, 300ms);
        }
    };
    // Called while Boot waits on the link, so these keys arrive in the middle of the command.
    line.whileWaiting = [&f] {
        QTest::keyClick(f.window.get(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(f.window.get(), Qt::Key_F5);
        QApplication::processEvents();
    };
    f.window->bootAction->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(LogHas(f.log, "open [Open]"));
    // The link carries only the boot image, so F5 started no Read.
    EXPECT_EQ(line.sent.size(), device::BootLoaderImage.size()) << "no Read after the Boot";
    QTest::keyClick(f.window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(LogHas(f.log, "open [Open]")) << "keys work again once the command has ended";
}

TEST(HelpMenu, AboutNamesTheProgramItsVersionAndItsFolders) {
    WindowFixture f;
    f.window->start();
    f.window->aboutAction->trigger();
    EXPECT_EQ(f.log, std::vector<std::string>{
                         BoxEntry(seams::MsgStyle::Information, "About TORVEN Programmer",
                                  std::string("TORVEN Programmer ") + torven::kVersion +
                                      "\n\nA copy of every completed read is kept in\n" +
                                      UserFolder("XDG_DATA_HOME", "backups") +
                                      "\n\nNotes of writes that did not finish are kept in\n" +
                                      UserFolder("XDG_STATE_HOME", "interrupted-writes"))});
}

TEST(HelpMenu, AboutSaysSoWhereThereIsNoFolder) {
    // An empty first argument gives "none: no home folder is known" in place of the backups
    // folder.
    EXPECT_EQ(app::AboutText({}, "/state/notes"),
              std::string("TORVEN Programmer ") + torven::kVersion +
                  "\n\nA copy of every completed read is kept in\nnone: no home folder is known"
                  "\n\nNotes of writes that did not finish are kept in\n/state/notes");
}

TEST(HelpMenu, TheAboutBoxIsShownWithTheVersionAndClosesWithOk) {
    // Toolkit dialogs show real boxes, so WhenShown can press OK on the QMessageBox.
    WindowFixture f(WindowFixture::Dialogs::Toolkit);
    ShowActive(*f.window);
    QString title;
    QString text;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    f.window->aboutAction->trigger();
    EXPECT_EQ(title, "About TORVEN Programmer");
    EXPECT_TRUE(text.startsWith(QString("TORVEN Programmer ") + torven::kVersion + "\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(UserFolder("XDG_DATA_HOME", "backups"))));
    // After OK the window is no longer busy and still shown.
    EXPECT_FALSE(f.window->busy());
    EXPECT_TRUE(f.window->isVisible());
}

TEST(FileDialogs, OpenAndSaveAsListTheRecordFilesLastWithBinFilesTheDefault) {
    WindowFixture f(WindowFixture::Dialogs::Toolkit);
    ShowActive(*f.window);
    const QStringList expected{
        "bin files (*.bin)", "All Files (*.*)",
        "Intel HEX and S-records (*.hex *.ihx *.s19 *.srec *.mot *.s28 *.s37)"};
    for (const auto& [name, key] : {std::pair{"Ctrl+O", Qt::CTRL | Qt::Key_O},
                                    {"Ctrl+Shift+S", Qt::CTRL | Qt::SHIFT | Qt::Key_S}}) {
        QStringList shown;
        QString current;
        WhenShown<QFileDialog>([&](QFileDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(combo, nullptr);
            for (int i = 0; i < combo->count(); ++i) {
                shown << combo->itemText(i);
            }
            current = combo->currentText();
            dialog.reject();
        });
        // Save As shows what the Open before it left on the dialog.
        Activate(*f.window);
        QTest::keyClick(f.window.get(), key.key(), key.keyboardModifiers());
        EXPECT_EQ(shown, expected) << name;
        EXPECT_EQ(current, expected.front()) << name;
    }
}
