#include "files/SaveImage.h"

#include "files/ImageFiles.h"
#include "image/FileError.h"

namespace files {

void SaveImage(FileDialog& dialog, image::WorkImage& work, seams::MessageBox& messages) {
    dialog.FileName.clear();
    dialog.DialogTitle = kSaveTitle;
    dialog.ShowSave();
    if (dialog.FileName.empty()) {
        return;
    }
    try {
        WriteImageFile(dialog.FileName, work);
    } catch (const image::FileError& error) {
        messages.show(error.what(), seams::MsgStyle::Critical, kSaveTitle);
    }
}

} // namespace files
