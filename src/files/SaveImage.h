#pragma once

#include "files/FileDialog.h"
#include "image/WorkImage.h"
#include "seams/MessageBox.h"

namespace files {

inline constexpr const char* kSaveTitle = "Save as";

// File > Save As: asks for a name and writes the working file's whole current
// content there, replacing any earlier file completely and atomically. The
// dialog keeps whatever filter an earlier Open left on it.
void SaveImage(FileDialog& dialog, image::WorkImage& work, seams::MessageBox& messages);

} // namespace files
