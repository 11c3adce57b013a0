/*
 * Creates a uniquely named folder in the temporary folder with mkdtemp, and removes it with
 * everything in it on destruction, ignoring any removal error.
 */
#include "cli/PrivateFolder.h"

#include "image/FileError.h"
#include "image/TempDir.h"

#include <cerrno>
#include <stdlib.h>

namespace cli {

PrivateFolder::PrivateFolder() {
    std::string pattern = (image::GetTempDir() / "torvenctl-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw image::FileError("create", pattern, errno);
    }
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace cli
