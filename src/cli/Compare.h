#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cli {

// One line per differing offset: "offset 05: device 12, file 34", with the
// names of the two sides given.
std::string DifferenceLines(const std::vector<int>& offsets, std::span<const std::uint8_t> left,
                            const std::string& leftName, std::span<const std::uint8_t> right,
                            const std::string& rightName);

// What a write of `file` would change on a device holding `device`: 16 rows
// of 16 cells under the device addresses, the file's byte where it differs
// and ".." where the cell keeps its value.
std::string ChangeMap(std::span<const std::uint8_t> device, std::span<const std::uint8_t> file);

} // namespace cli
