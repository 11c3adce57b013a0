/*
 * Builds and shows modal message boxes for the seams::MessageBox interface: MakeMessageBox sets
 * the title, plain text, icon and buttons for each style, and show runs the box and reduces
 * whatever closed it to Ok or Cancel.
 */
#include "app/QtMessageBox.h"

namespace app {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text,
                                            seams::MsgStyle style, const std::string& title) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QString::fromStdString(title.empty() ? kApplicationTitle : title));
    box->setText(QString::fromStdString(text));
    // Plain text keeps characters in a message from being taken as rich-text markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    switch (style) {
    case seams::MsgStyle::Ok:
        box->setIcon(QMessageBox::NoIcon);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case seams::MsgStyle::OkCancel:
        box->setIcon(QMessageBox::NoIcon);
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case seams::MsgStyle::Critical:
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case seams::MsgStyle::Information:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    // In the single-button styles Escape presses Ok, so show reports Ok for it, while in OkCancel
    // Escape presses Cancel.
    if (style != seams::MsgStyle::OkCancel) {
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }
    return box;
}

seams::MsgAnswer QtMessageBox::show(const std::string& text, seams::MsgStyle style,
                                    const std::string& title) {
    auto box = MakeMessageBox(parent_, text, style, title);
    // exec blocks in its own event loop until the box closes, and application modality keeps input
    // off every other window meanwhile.
    box->exec();
    // Only the OK button itself says yes: a box closed any other way (Escape,
    // the title bar, a shut-down) must not start a Write.
    return box->clickedButton() == box->button(QMessageBox::Ok) ? seams::MsgAnswer::Ok
                                                                : seams::MsgAnswer::Cancel;
}

} // namespace app
