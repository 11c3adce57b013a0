#include "files/SaveImage.h"

#include "files/ImageFiles.h"
#include "files/ImageFormat.h"
#include "image/FileError.h"

#include <cstdint>
#include <vector>

namespace files {

namespace {
// What the unit would get from a Write of the working file now.
std::vector<std::uint8_t> EepromBytes(image::WorkImage& work) {
    work.positionStart();
    auto bytes = work.readBlock(image::WorkImage::kSize);
    bytes.resize(image::WorkImage::kSize, image::WorkImage::kFill);
    return bytes;
}
} // namespace

void SaveImage(FileDialog& dialog, image::WorkImage& work, seams::MessageBox& messages) {
    dialog.FileName.clear();
    dialog.DialogTitle = kSaveTitle;
    dialog.ShowSave();
    if (dialog.FileName.empty()) {
        return;
    }
    try {
        if (SaveFormatForName(dialog.FileName) == SaveFormat::Raw) {
            WriteImageFile(dialog.FileName, work);
        } else {
            SaveImageFile(dialog.FileName, EepromBytes(work));
        }
    } catch (const image::FileError& error) {
        messages.show(error.what(), seams::MsgStyle::Critical, kSaveTitle);
    }
}

} // namespace files
