#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace files {

// One line of a text image file, without its line end and the blanks at
// either end.
struct TextLine {
    int number; // counted from 1
    std::string_view text;
    std::size_t indent = 0; // blanks dropped before the text, for the columns
};

// Splits at LF, CR LF or a lone CR, so files from any platform count their
// lines the way an editor shows them. A line end at the very end of the
// content starts no further line. A UTF-8 byte-order mark at the start, which
// some editors write and none shows, is dropped without counting as a column.
std::vector<TextLine> SplitLines(std::span<const std::uint8_t> content);

// One record as its line states it. Its digits, length and checksum have been
// checked, and its type is known and holds the data that type must hold.
struct Record {
    int type;              // Intel HEX 0-5, or the digit after 'S'
    std::uint32_t address; // the record's address field
    std::vector<std::uint8_t> data;
};

// Both throw RecordError naming the line's number and its fault.
Record ParseIntelHexLine(const TextLine& line);
Record ParseSRecordLine(const TextLine& line);

} // namespace files
