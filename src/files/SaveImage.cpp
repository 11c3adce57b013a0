#include "files/SaveImage.h"

#include "files/ImageFiles.h"
#include "files/ImageFormat.h"
#include "image/Cells.h"
#include "image/FileError.h"

#include <cstdint>
#include <vector>

namespace files {

namespace {
// What the unit would get from a Write of the working file now.
std::vector<std::uint8_t> EepromBytes(const image::WorkImage& work) {
    return image::FullImage(work.bytes(0, image::kCells));
}

// Asks for a name and saves there; says why it could not.
template <typename Save> void SaveAs(FileDialog& dialog, seams::MessageBox& messages, Save save) {
    dialog.FileName.clear();
    dialog.DialogTitle = kSaveTitle;
    dialog.ShowSave();
    if (dialog.FileName.empty()) {
        return;
    }
    try {
        save(dialog.FileName);
    } catch (const image::FileError& error) {
        messages.show(error.what(), seams::MsgStyle::Critical, kSaveTitle);
    }
}
} // namespace

void SaveImage(FileDialog& dialog, image::WorkImage& work, seams::MessageBox& messages) {
    SaveAs(dialog, messages, [&work](const std::string& name) {
        if (SaveFormatForName(name) == SaveFormat::Raw) {
            WriteImageFile(name, work);
        } else {
            SaveImageFile(name, EepromBytes(work));
        }
    });
}

void SaveBytes(FileDialog& dialog, std::span<const std::uint8_t> bytes,
               seams::MessageBox& messages) {
    SaveAs(dialog, messages, [bytes](const std::string& name) { SaveImageFile(name, bytes); });
}

} // namespace files
