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
    explicit QtFileDialog(QWidget* parent) : parent_(parent) {}
    void ShowOpen() override;
    void ShowSave() override;

private:
    std::string run(bool open);
    QWidget* parent_;
};

} // namespace app
