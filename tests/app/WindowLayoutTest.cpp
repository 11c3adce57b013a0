/*
 * Checks the main window's fixed appearance on a WindowFixture: title, size, each control's pixel
 * rectangle, button and dump fonts, tab order, the menu tree with its shortcuts, which commands
 * are enabled at start, and whether the 256-byte hex dump fits its view. Tests that measure
 * geometry, focus or fonts call start and show first. The menu test reads the menus without
 * showing anything.
 */
#include "WindowFixture.h"
#include "app/Layout.h"
#include "image/HexText.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <map>

using namespace testing_support;

TEST(WindowLayout, CaptionSizeAndControlsAtTheirDesignGeometry) {
    WindowFixture f;
    auto& window = *f.window;
    window.start();
    window.show();
    EXPECT_EQ(window.windowTitle(), "TORVEN Programmer");
    // The client area excludes the menu bar; the next check places it directly below the bar.
    EXPECT_EQ(window.centralWidget()->size(), QSize(402, 355)) << "client area below the menu bar";
    EXPECT_EQ(window.centralWidget()->y(), window.menuBar()->height());
    // Equal minimum and maximum sizes mean the window cannot be resized, and it also has no
    // maximize button.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    // Each control's expected rectangle within the client area, as x, y, width, height. For
    // example, Boot sits at 8,8 and is 81 by 25, and the three buttons are 152 pixels apart.
    const struct {
        QWidget* widget;
        QRect pixels;
    } controls[] = {
        {window.bootButton, {8, 8, 81, 25}},    {window.readButton, {160, 8, 81, 25}},
        {window.writeButton, {312, 8, 81, 25}}, {window.hexView, {8, 48, 385, 249}},
        {window.progress, {0, 312, 402, 17}},   {window.statusPanel, {0, 336, 402, 19}},
    };
    for (const auto& control : controls) {
        // The class name in the message helps tell which control failed.
        EXPECT_EQ(control.widget->geometry(), control.pixels)
            << control.widget->metaObject()->className();
    }
    EXPECT_EQ(window.bootButton->text(), "BOOT");
    EXPECT_EQ(window.readButton->text(), "READ");
    EXPECT_EQ(window.writeButton->text(), "WRITE");
    EXPECT_TRUE(window.bootButton->font().bold());
    // Exactly 8.25 points, compared as a double.
    EXPECT_DOUBLE_EQ(window.bootButton->font().pointSizeF(), 8.25);
    // QFontInfo reports the font actually resolved, so this fails if Liberation Mono is not
    // installed and a substitute is used.
    EXPECT_EQ(QFontInfo(window.hexView->font()).family(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(window.hexView->font()).pointSize(), 9);
    EXPECT_TRUE(window.hexView->isReadOnly());
    EXPECT_EQ(window.progress->value(), 0);
}

TEST(WindowLayout, TabOrderRunsFromTheHexViewAgainstTheButtons) {
    WindowFixture f;
    auto& window = *f.window;
    window.start();
    // Without this, Read and Write would be disabled and skipped by Tab, which would change the
    // order checked below.
    window.SetDeviceCommandsEnabled(true); // disabled buttons take no focus
    window.show();
    // Keyboard focus and Tab key events go only to the active window, so the window is made active
    // explicitly.
    QApplication::setActiveWindow(&window);
    window.hexView->setFocus();
    // Focus changes through the event loop, so the test waits for it before sending keys.
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.hexView->hasFocus(); }));
    // Tab runs from the hex view to Write, Read and Boot, right to left across the buttons, then
    // returns to the view.
    const QWidget* expected[] = {window.writeButton, window.readButton, window.bootButton,
                                 window.hexView};
    for (const QWidget* next : expected) {
        QTest::keyClick(&window, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next->objectName());
    }
    // The progress bar and status panel never take focus, so Tab never stops on them.
    EXPECT_EQ(window.progress->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window.statusPanel->focusPolicy(), Qt::NoFocus);
}

TEST(WindowLayout, MenuTreeInItsOrderWithoutAccessKeysAndTheUsualShortcuts) {
    WindowFixture f;
    auto& window = *f.window;
    QStringList bar;
    for (QAction* action : window.menuBar()->actions()) {
        bar << action->text();
    }
    EXPECT_EQ(bar, (QStringList{"File", "Edit", "Device", "Setup", "Help"}));
    // Edit runs a command straight from the bar and opens no menu.
    EXPECT_EQ(window.editAction->menu(), nullptr) << "Edit is a command on the bar itself";

    // The expected entries of each menu, with separators written as "--" just as the loop below
    // records them. Setup shows only its fixed items here, because the menu is never opened.
    const std::pair<QMenu*, QStringList> menus[] = {
        {window.fileMenu, {"Open", "Save As", "History…", "Exit"}},
        {window.deviceMenu, {"Boot MCU", "Read MCU", "Write MCU"}},
        // The fast loader's switch, set off from the ports (which the list
        // of the system's ports joins when the menu opens).
        {window.setupMenu, {"COM1", "COM2", "--", "Fast loader"}},
        {window.helpMenu, {"About"}},
    };
    // Shown beside the captions, which stay as they were; every other item
    // has none.
    const std::map<QString, QKeySequence> shortcuts = {
        {"Open", QKeySequence("Ctrl+O")},
        {"Save As", QKeySequence("Ctrl+Shift+S")},
        {"Exit", QKeySequence("Ctrl+Q")},
        {"Read MCU", QKeySequence("F5")},
    };
    for (const auto& [menu, items] : menus) {
        QStringList seen;
        for (QAction* action : menu->actions()) {
            // A caption missing from the map must have no shortcut at all.
            const auto shortcut = shortcuts.find(action->text());
            EXPECT_EQ(action->shortcut(),
                      shortcut == shortcuts.end() ? QKeySequence() : shortcut->second)
                << action->text().toStdString();
            EXPECT_EQ(action->menu(), nullptr) << "no sub-menus";
            seen << (action->isSeparator() ? QString("--") : action->text());
        }
        EXPECT_EQ(seen, items);
    }
    // Edit is in no menu, so the loop never sees it; it is checked here.
    EXPECT_TRUE(window.editAction->shortcut().isEmpty());
    EXPECT_TRUE(window.fastLoaderAction->isCheckable());
    EXPECT_FALSE(window.fastLoaderAction->isChecked()) << "the standard loader unless asked";
    // findChildren covers every action the window owns, including those on the bar. An "&" would
    // make Qt take the next letter as an access key.
    for (QAction* action : window.findChildren<QAction*>()) {
        EXPECT_FALSE(action->text().contains('&')) << action->text().toStdString();
    }
}

TEST(WindowLayout, AtStartOnlyTheDeviceCommandsAreDisabledAndCom1IsChecked) {
    WindowFixture f;
    auto& window = *f.window;
    window.start();
    // Until a boot, Read and Write are disabled both as actions and as buttons.
    for (QAction* action : {window.readAction, window.writeAction}) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_FALSE(window.readButton->isEnabled());
    EXPECT_FALSE(window.writeButton->isEnabled());
    for (QAction* action :
         {window.bootAction, window.openAction, window.saveAsAction, window.exitAction,
          window.editAction, window.com1Action, window.com2Action, window.aboutAction}) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_TRUE(window.bootButton->isEnabled());
    EXPECT_TRUE(window.com1Action->isChecked());
    EXPECT_FALSE(window.com2Action->isChecked());
}

TEST(WindowLayout, EveryLineOfTheDumpIsWhollyVisibleInTheHexView) {
    WindowFixture f;
    auto& window = *f.window;
    window.start();
    window.show();
    const QString text = window.hexView->toPlainText();
    // The expected text is the dump of 256 FF bytes with its carriage returns removed, since the
    // view separates lines with a newline alone: 16 lines of 16 bytes, as the block count
    // confirms.
    EXPECT_EQ(text.toStdString(), [] {
        std::string dump = image::HexText(std::vector<std::uint8_t>(256, 0xFF));
        std::erase(dump, '\r');
        return dump;
    }());
    EXPECT_EQ(window.hexView->document()->blockCount(), 16);
    // Measured with the view's own font: no line may need more room than the
    // viewport has, and no line may wrap or scroll.
    const QFontMetricsF metrics(window.hexView->font());
    // The usable width is the viewport's width minus the document margin on both sides.
    const qreal room =
        window.hexView->viewport()->width() - 2 * window.hexView->document()->documentMargin();
    for (const QString& line : text.split('\n')) {
        EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
    }
    for (QTextBlock block = window.hexView->document()->begin(); block.isValid();
         block = block.next()) {
        // One layout line per block means no line wrapped.
        EXPECT_EQ(block.layout()->lineCount(), 1);
    }
    // A scroll bar maximum of 0 means there is nothing to scroll in either direction.
    EXPECT_EQ(window.hexView->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(window.hexView->verticalScrollBar()->maximum(), 0);
    // All 16 lines at the font's line spacing fit within the viewport's height.
    EXPECT_LE(16 * metrics.lineSpacing(), window.hexView->viewport()->height());
}
