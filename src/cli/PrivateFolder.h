#pragma once

#include <filesystem>

namespace cli {

// A folder of the program's own in the temporary folder, for its working
// image: the window's working file is never touched, and two calls running at
// once never share one. Removed with everything in it at the end.
class PrivateFolder {
public:
    // Throws image::FileError.
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace cli
