#include "FormFixture.h"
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
    FormFixture f;
    auto& form = *f.form;
    form.Form_Load();
    form.show();
    EXPECT_EQ(form.windowTitle(), "TORVEN Programmer");
    EXPECT_EQ(form.centralWidget()->size(), QSize(402, 355)) << "client area below the menu bar";
    EXPECT_EQ(form.centralWidget()->y(), form.menuBar()->height());
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    const struct {
        QWidget* widget;
        QRect pixels;
    } controls[] = {
        {form.cmdBoot, {8, 8, 81, 25}},         {form.cmdRead, {160, 8, 81, 25}},
        {form.cmdWrite, {312, 8, 81, 25}},      {form.Text3, {8, 48, 385, 249}},
        {form.ProgressBar1, {0, 312, 402, 17}}, {form.StatusBar1, {0, 336, 402, 19}},
    };
    for (const auto& control : controls) {
        EXPECT_EQ(control.widget->geometry(), control.pixels)
            << control.widget->metaObject()->className();
    }
    EXPECT_EQ(form.cmdBoot->text(), "BOOT");
    EXPECT_EQ(form.cmdRead->text(), "READ");
    EXPECT_EQ(form.cmdWrite->text(), "WRITE");
    EXPECT_TRUE(form.cmdBoot->font().bold());
    EXPECT_DOUBLE_EQ(form.cmdBoot->font().pointSizeF(), 8.25);
    EXPECT_EQ(QFontInfo(form.Text3->font()).family(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(form.Text3->font()).pointSize(), 9);
    EXPECT_TRUE(form.Text3->isReadOnly());
    EXPECT_EQ(form.ProgressBar1->value(), 0);
}

TEST(WindowLayout, TabOrderRunsFromTheHexViewAgainstTheButtons) {
    FormFixture f;
    auto& form = *f.form;
    form.Form_Load();
    form.SetDeviceCommandsEnabled(true); // disabled buttons take no focus
    form.show();
    QApplication::setActiveWindow(&form);
    form.Text3->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Text3->hasFocus(); }));
    const QWidget* expected[] = {form.cmdWrite, form.cmdRead, form.cmdBoot, form.Text3};
    for (const QWidget* next : expected) {
        QTest::keyClick(&form, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next->objectName());
    }
    EXPECT_EQ(form.ProgressBar1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form.StatusBar1->focusPolicy(), Qt::NoFocus);
}

TEST(WindowLayout, MenuTreeInItsOrderWithoutAccessKeysAndTheUsualShortcuts) {
    FormFixture f;
    auto& form = *f.form;
    QStringList bar;
    for (QAction* action : form.menuBar()->actions()) {
        bar << action->text();
    }
    EXPECT_EQ(bar, (QStringList{"File", "Edit", "Device", "Setup", "Help"}));
    EXPECT_EQ(form.mnuEdit->menu(), nullptr) << "Edit is a command on the bar itself";

    const std::pair<QMenu*, QStringList> menus[] = {
        {form.mnuFile, {"Open", "Save As", "History…", "Exit"}},
        {form.mnuDevice, {"Boot MCU", "Read MCU", "Write MCU"}},
        // The fast loader's switch, set off from the ports (which the list
        // of the system's ports joins when the menu opens).
        {form.mnuSetup, {"COM1", "COM2", "--", "Fast loader"}},
        {form.mnuHelp, {"About"}},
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
            const auto shortcut = shortcuts.find(action->text());
            EXPECT_EQ(action->shortcut(),
                      shortcut == shortcuts.end() ? QKeySequence() : shortcut->second)
                << action->text().toStdString();
            EXPECT_EQ(action->menu(), nullptr) << "no sub-menus";
            seen << (action->isSeparator() ? QString("--") : action->text());
        }
        EXPECT_EQ(seen, items);
    }
    EXPECT_TRUE(form.mnuEdit->shortcut().isEmpty());
    EXPECT_TRUE(form.mnuFastLoader->isCheckable());
    EXPECT_FALSE(form.mnuFastLoader->isChecked()) << "the standard loader unless asked";
    for (QAction* action : form.findChildren<QAction*>()) {
        EXPECT_FALSE(action->text().contains('&')) << action->text().toStdString();
    }
}

TEST(WindowLayout, AtStartOnlyTheDeviceCommandsAreDisabledAndCom1IsChecked) {
    FormFixture f;
    auto& form = *f.form;
    form.Form_Load();
    for (QAction* action : {form.mnuRead, form.mnuWrite}) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_FALSE(form.cmdRead->isEnabled());
    EXPECT_FALSE(form.cmdWrite->isEnabled());
    for (QAction* action : {form.mnuBoot, form.mnuOpen, form.mnuSave, form.mnuExit, form.mnuEdit,
                            form.mnuCom1, form.mnuCom2, form.mnuAbout}) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_TRUE(form.cmdBoot->isEnabled());
    EXPECT_TRUE(form.mnuCom1->isChecked());
    EXPECT_FALSE(form.mnuCom2->isChecked());
}

TEST(WindowLayout, EveryLineOfTheDumpIsWhollyVisibleInTheHexView) {
    FormFixture f;
    auto& form = *f.form;
    form.Form_Load();
    form.show();
    const QString text = form.Text3->toPlainText();
    EXPECT_EQ(text.toStdString(), [] {
        std::string dump = image::HexText(std::vector<std::uint8_t>(256, 0xFF));
        std::erase(dump, '\r');
        return dump;
    }());
    EXPECT_EQ(form.Text3->document()->blockCount(), 16);
    // Measured with the view's own font: no line may need more room than the
    // viewport has, and no line may wrap or scroll.
    const QFontMetricsF metrics(form.Text3->font());
    const qreal room =
        form.Text3->viewport()->width() - 2 * form.Text3->document()->documentMargin();
    for (const QString& line : text.split('\n')) {
        EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
    }
    for (QTextBlock block = form.Text3->document()->begin(); block.isValid();
         block = block.next()) {
        EXPECT_EQ(block.layout()->lineCount(), 1);
    }
    EXPECT_EQ(form.Text3->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(form.Text3->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(16 * metrics.lineSpacing(), form.Text3->viewport()->height());
}
