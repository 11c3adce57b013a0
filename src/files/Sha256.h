#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace files {

// The SHA-256 digest (FIPS 180-4) of the bytes, as 64 lower-case hexadecimal
// digits: the form sha256sum prints, so a technician can check a backup by hand.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace files
