#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace files {

// What an image file holds.
enum class ImageFormat { Raw, IntelHex, SRecords };

// Decides from the content alone; the file's name and length play no part.
// Lines are split at LF, CR LF or CR; a UTF-8 byte-order mark at the start
// and the spaces and tabs at either end of a line are dropped, and lines left
// empty are skipped.
//
// The content is Intel HEX or S-records when
// - its first line is a complete, correct record of either, or
// - it is text throughout and one of its lines is record-looking; the first
//   such line names the format. The decoder then refuses the file at its
//   first faulty line, be it a damaged record, a comment or a note, instead
//   of its characters reaching the EEPROM as a raw image would.
// Anything else is a raw image.
//
// Text is UTF-8 (ASCII included) with no control character but tab, CR and
// LF. A raw image practically never is: an erased cell reads 0xFF, which
// UTF-8 never holds, and data is full of control bytes. So a raw image of
// any length, however many ':' or 'S' bytes it holds, stays raw unless its
// first line really is a record.
//
// A line is record-looking when it begins with ':', or 'S' and a digit,
// then two hexadecimal digits, and is exactly as long as a record whose
// length or count byte they spell: ':' and 2 digits for each of the length,
// address (2), type, data and checksum bytes (Intel HEX); 'S', the digit and
// 2 for each of the count byte and the bytes it counts, at least 3 of them
// (S-records). The rest is not looked at, so a record with a bad checksum or
// a letter for a digit is record-looking and refused for it. A line of a
// printable raw image, such as ':' and 255 '0's, or "S100", is not.
ImageFormat DetectImageFormat(std::span<const std::uint8_t> content);

// What Save As writes. The S-record forms differ in their address field: 16
// bits (S1 data, S9 end), 24 bits (S2, S8) or 32 bits (S3, S7).
enum class SaveFormat { Raw, IntelHex, SRecords16, SRecords24, SRecords32 };

// The format a name's extension asks for, in any letter case: .hex and .ihx
// Intel HEX; .s19, .srec and .mot S1/S9; .s28 S2/S8; .s37 S3/S7; anything else
// raw.
SaveFormat SaveFormatForName(const std::filesystem::path& name);

} // namespace files
