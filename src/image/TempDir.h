#pragma once

#include <filesystem>

namespace image {

// The platform's temporary folder (TMPDIR, else /tmp).
std::filesystem::path GetTempDir();

// polo.tmp in the temporary folder: the one name the working file has, shared
// with the external editor.
std::filesystem::path WorkFilePath();

} // namespace image
