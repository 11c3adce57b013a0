#pragma once

#include <filesystem>

namespace image {

// The temporary folder: $TMPDIR when it names a folder, else /tmp. No other
// variable (TMP, TEMP, TEMPDIR) plays a part.
std::filesystem::path GetTempDir();

// polo.tmp in the temporary folder: the one name the working file has, shared
// with the external editor.
std::filesystem::path WorkFilePath();

} // namespace image
