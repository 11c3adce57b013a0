/*
 * Checks the Qt adapters behind the seams. MakeMessageBox must turn each MsgStyle and title into
 * an icon, buttons, a window title and OK as default. QtNameFilters must turn the image filter
 * into three dialog entries whose shown and matched patterns agree. QtMessageBox::show must read
 * every way of leaving an OK/Cancel box.
 */
#include "app/QtFileDialog.h"
#include "app/QtMessageBox.h"
#include "files/ImageFormat.h"
#include "files/OpenImage.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using seams::MsgStyle;

namespace {
// shownTitle is what the box's window carries: the given title, or "Varnello" when the title is
// empty.
struct BoxCase {
    MsgStyle style;
    std::string title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString shownTitle;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << "style " << static_cast<int>(c.style) << " [" << c.title << "]";
}
} // namespace

class MessageBoxStyles : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxStyles, IconButtonsDefaultAndTitle) {
    const auto& param = GetParam();
    auto box = app::MakeMessageBox(nullptr, "text", param.style, param.title);
    EXPECT_EQ(box->icon(), param.icon);
    EXPECT_EQ(box->standardButtons(), param.buttons);
    EXPECT_EQ(box->windowTitle(), param.shownTitle);
    ASSERT_NE(box->defaultButton(), nullptr);
    // OK is the default in every style, OkCancel included.
    EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxStyles,
    testing::Values(
        BoxCase{MsgStyle::Ok, "", QMessageBox::NoIcon, QMessageBox::Ok, "Varnello"},
        BoxCase{MsgStyle::OkCancel, "Write", QMessageBox::NoIcon,
                QMessageBox::Ok | QMessageBox::Cancel, "Write"},
        BoxCase{MsgStyle::Critical, "", QMessageBox::Critical, QMessageBox::Ok, "Varnello"},
        BoxCase{MsgStyle::Information, "Read", QMessageBox::Information, QMessageBox::Ok, "Read"}));

TEST(FileDialogFilter, TheOpenFilterShowsItsDescriptionsAndAllFilesMatchesEveryName) {
    const auto filters = app::QtNameFilters(files::kImageFilter);
    ASSERT_EQ(filters.size(), 3);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // DontUseNativeDialog gives Qt's own dialog, whose combo is found by its object name
    // "fileTypeCombo"; HideNameFilterDetails makes it show each filter without its last pattern
    // group.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "bin files (*.bin)");
    EXPECT_EQ(combo->itemText(1), "All Files (*.*)");
    EXPECT_EQ(combo->itemText(2),
              "Intel HEX and S-records (*.hex *.ihx *.s19 *.srec *.mot *.s28 *.s37)");
    // The matched pattern is "*", not "*.*", so a name with no dot is listed too.
    EXPECT_EQ(filters[1], "All Files (*.*) (*)") << "a name without a dot must match too";
}

TEST(FileDialogFilter, TheRecordEntryMatchesWhatItSaysAndOnlyNamesSaveAsWritesAsRecords) {
    const auto filters = app::QtNameFilters(files::kImageFilter);
    ASSERT_EQ(filters.size(), 3);
    // "Description (shown) (matched)": the two groups must agree.
    const QString matched = filters[2].section('(', -1).chopped(1);
    // The same example gives "*.x" here too: the text between the second-to-last "(" and the ")"
    // after it.
    const QString shown = filters[2].section('(', -2, -2).section(')', 0, 0);
    EXPECT_EQ(shown, matched);
    for (const QString& pattern : matched.split(' ')) {
        ASSERT_TRUE(pattern.startsWith("*.")) << pattern.toStdString();
        // "*.s19" becomes "unit.s19", which must not save as Raw, so every listed extension is
        // written as records.
        const std::string name = "unit" + pattern.mid(1).toStdString();
        EXPECT_NE(files::SaveFormatForName(name), files::SaveFormat::Raw) << name;
    }
}

TEST(MessageBoxAnswer, OnlyTheOkButtonSaysYes) {
    const std::vector<std::pair<std::string, std::function<void(QMessageBox&)>>> ways = {
        {"OK", [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }},
        {"Cancel", [](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); }},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"close", [](QMessageBox& box) { box.close(); }},
        {"reject", [](QMessageBox& box) { box.reject(); }},
        {"hide", [](QMessageBox& box) { box.hide(); }},
    };
    for (const auto& [way, act] : ways) {
        // The timer fires once show's modal loop runs, acting on the box that is then the active
        // modal widget; act refers to an element of ways, which outlives the loop.
        QTimer::singleShot(
            0, [&act] { act(*qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); });
        const auto answer =
            app::QtMessageBox(nullptr).show("Are you sure?", MsgStyle::OkCancel, "Write");
        // Cancel, Escape, close, reject and even hide all count as Cancel.
        EXPECT_EQ(answer, way == "OK" ? seams::MsgAnswer::Ok : seams::MsgAnswer::Cancel) << way;
    }
}
