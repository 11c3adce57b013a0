#pragma once

#include "files/FileDialog.h"

#include <QStringList>

class QWidget;

namespace app {

// "bin files (*.bin)|*.bin|All Files (*.*)|*.*" as the toolkit's name
// filters. The descriptions are shown as they stand; "*.*" means every file
// here, as it does where the filter comes from, so it becomes "*".
QStringList QtNameFilters(const std::string& filter);

class QtFileDialog : public files::FileDialog {
public:
    explicit QtFileDialog(QWidget* parent = nullptr) : parent_(parent) {}
    // The dialogs open over this window; it is made after its services.
    void setParentWindow(QWidget* window) { parent_ = window; }
    void ShowOpen() override;
    void ShowSave() override;

private:
    std::string run(bool open);
    QWidget* parent_;
};

} // namespace app
