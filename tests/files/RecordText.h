#pragma once

#include "support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The bytes of a file whose content is this text.
inline std::vector<std::uint8_t> TextBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The bytes with this text written over them from `at` on.
inline std::vector<std::uint8_t> Over(std::vector<std::uint8_t> bytes, std::size_t at,
                                      std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// The bytes of a fixture file in tests/data.
inline std::vector<std::uint8_t> DataFile(const std::string& name) {
    return ReadFile(std::filesystem::path(TEST_DATA_DIR) / name);
}

} // namespace testing_support
