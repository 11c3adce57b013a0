#include "app/QtFileDialog.h"
#include "app/QtMessageBox.h"
#include "files/OpenImage.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

#include <gtest/gtest.h>

using seams::MsgStyle;

namespace {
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

TEST(FileDialogFilter, TheOpenFilterShowsItsTwoDescriptionsAndAllFilesMatchesEveryName) {
    const auto filters = app::QtNameFilters(files::kImageFilter);
    ASSERT_EQ(filters.size(), 2);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "bin files (*.bin)");
    EXPECT_EQ(combo->itemText(1), "All Files (*.*)");
    EXPECT_EQ(filters[1], "All Files (*.*) (*)") << "a name without a dot must match too";
}
