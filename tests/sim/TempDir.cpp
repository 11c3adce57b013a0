/*
 * Creates a uniquely named directory under the system temporary folder and removes it, with its
 * contents, on destruction.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace sim::test {

TempDir::TempDir() {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "mcusim-test-XXXXXX").string();
    // mkdtemp rewrites the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("Cannot create a directory like " + pattern);
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace sim::test
