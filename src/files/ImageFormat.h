#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace files {

// What an image file holds.
enum class ImageFormat { Raw, IntelHex, SRecords };

// Decides from the content alone; the file's name plays no part.
//
// Content of exactly 256 bytes, a raw image's own length, is Intel HEX or
// S-records only when every line of it that is not blank is a complete,
// correct record of the format its first one begins like; anything else of
// that length is a raw image, whatever its first byte.
//
// Content of any other length is Intel HEX or S-records when its first line
// is a complete, correct record of that format. It is also taken as that
// format, so that the decoder refuses it with the faulty line, when every
// byte of it is text and its first line that is not blank begins like a
// record (':', or 'S' and a digit): that is a damaged record file, and
// reading it as a raw image would put its characters into the EEPROM
// unnoticed. Anything else is a raw image. (An EEPROM image practically always
// holds bytes no text has: an erased cell reads 0xFF.)
ImageFormat DetectImageFormat(std::span<const std::uint8_t> content);

// What Save As writes. The S-record forms differ in their address field: 16
// bits (S1 data, S9 end), 24 bits (S2, S8) or 32 bits (S3, S7).
enum class SaveFormat { Raw, IntelHex, SRecords16, SRecords24, SRecords32 };

// The format a name's extension asks for, in any letter case: .hex and .ihx
// Intel HEX; .s19, .srec and .mot S1/S9; .s28 S2/S8; .s37 S3/S7; anything else
// raw.
SaveFormat SaveFormatForName(const std::filesystem::path& name);

} // namespace files
