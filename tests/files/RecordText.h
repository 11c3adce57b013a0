#pragma once

#include "support/TempFolder.h"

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

// The bytes of a fixture file in tests/data.
inline std::vector<std::uint8_t> DataFile(const std::string& name) {
    return ReadFile(std::filesystem::path(TEST_DATA_DIR) / name);
}

} // namespace testing_support
