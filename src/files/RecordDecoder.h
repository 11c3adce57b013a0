#pragma once

#include "files/ImageFormat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace files {

// Decodes an Intel HEX or S-record file's content into the 256 EEPROM bytes,
// offset 0 first. The records may place data by device address ($0400-$04FF)
// or by offset ($0000-$00FF); the first data byte decides which for the whole
// file. Cells no record fills hold 0xFF.
//
// A UTF-8 byte-order mark, blank lines and the spaces and tabs around a line
// are skipped; start-address and header records are checked and then
// ignored. The file must close with an end record (01; S7, S8 or S9), and
// nothing but blank lines may follow it: only the end record tells a complete
// file from one cut short, which would otherwise leave 0xFF where data was
// meant to be.
//
// Throws RecordError, with the line and the reason, for a malformed line, a
// bad checksum, an unknown record type, data outside both address ranges or
// mixing them, a cell given two different values, a count record (S5, S6)
// that disagrees with the data records before it, text after the end record
// and a missing end record. `format` must not be Raw.
std::vector<std::uint8_t> DecodeRecordImage(std::span<const std::uint8_t> content,
                                            ImageFormat format);

} // namespace files
