#pragma once

#include "seams/MessageBox.h"

#include <QMessageBox>

#include <memory>

namespace app {

// The title of every message box that has none of its own.
inline constexpr const char* kApplicationTitle = "Varnello";

// Builds the box for a style: icon, buttons, default button and title.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text,
                                            seams::MsgStyle style, const std::string& title);

class QtMessageBox : public seams::MessageBox {
public:
    explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
    // The boxes open over this window; it is made after its services.
    void setParentWindow(QWidget* window) { parent_ = window; }
    seams::MsgAnswer show(const std::string& text, seams::MsgStyle style,
                          const std::string& title) override;

private:
    QWidget* parent_;
};

} // namespace app
