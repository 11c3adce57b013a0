/*
 * Loads a file the user picks into the working image, and shows any read or decode failure in a
 * message box titled Open.
 */
#include "files/OpenImage.h"

#include "files/ImageFiles.h"
#include "image/Cells.h"
#include "image/FileError.h"

#include <algorithm>
#include <vector>

namespace files {

void ImportImage(std::span<const std::uint8_t> source, image::WorkImage& work,
                 seams::CommandView& view) {
    work.replace(image::FullImage(source));
    view.ShowImage();
}

void OpenImage(FileDialog& dialog, image::WorkImage& work, seams::CommandView& view,
               seams::MessageBox& messages) {
    // Cleared first, so an empty name after ShowOpen means the user chose nothing.
    dialog.FileName.clear();
    dialog.DialogTitle = kOpenTitle;
    dialog.CancelError = false;
    dialog.Filter = kImageFilter;
    dialog.ShowOpen();
    if (dialog.FileName.empty()) {
        return;
    }
    try {
        // Reading and decoding finish before ImportImage runs, so an image::FileError thrown here
        // leaves the working image untouched.
        const auto source = ReadImageFile(dialog.FileName);
        ImportImage(source.bytes, work, view);
    } catch (const image::FileError& error) {
        messages.show(error.what(), seams::MsgStyle::Critical, kOpenTitle);
    }
}

} // namespace files
