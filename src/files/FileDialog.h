#pragma once

#include <string>

namespace files {

// The window's file dialog. Like the control it stands for, it keeps the
// title, filter and cancel setting a command gave it until another command
// changes them: Save As shows the filter an earlier Open left there.
class FileDialog {
public:
    virtual ~FileDialog() = default;

    // Modal. Each leaves the chosen path in FileName, or an empty one on Cancel.
    virtual void ShowOpen() = 0;
    virtual void ShowSave() = 0;

    std::string FileName;
    std::string DialogTitle;
    // Entries "description|pattern|description|pattern..."; empty: no filter.
    std::string Filter;
    bool CancelError = false;
};

} // namespace files
