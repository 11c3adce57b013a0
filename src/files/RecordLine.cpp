/*
 * Breaks a text image file into numbered, trimmed lines and checks each line as one Intel HEX
 * record or S-record. SplitLines keeps each line's number and the count of blanks cut from its
 * front, so ParseIntelHexLine and ParseSRecordLine can report a fault by line and column through
 * RecordError. Both parsers turn the hex digits after the record mark into bytes with LineBytes
 * and check the length or count byte against the bytes present. They then verify the checksum and
 * check the type against a per-type table before splitting the bytes into type, address and data.
 */
#include "files/RecordLine.h"

#include "files/RecordError.h"
#include "image/HexText.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace files {

namespace {

// Either case is accepted; -1 marks any character that is not a hexadecimal digit.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Only 0x20-0x7E count as printable; DEL and every byte from 0x80 up do not.
bool IsPrintable(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte >= 0x20 && byte < 0x7F;
}

// A character of the line as a message can show it: a byte that is no
// printable character would garble the message, so it is shown by value.
std::string Shown(char c) {
    if (IsPrintable(c)) {
        return std::string("'") + c + "'";
    }
    return "byte $" + image::HexByte(static_cast<std::uint8_t>(c));
}

// The bytes spelled by the line's hex digits from `from` on.
std::vector<std::uint8_t> LineBytes(const TextLine& line, std::size_t from) {
    const auto digits = line.text.substr(from);
    // Every character is checked before the count, so a stray character is reported at its column
    // rather than as an odd count. Columns count from 1 in the line before trimming: with 2
    // leading blanks, from 1 and i 3, the fault is at column 7.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (DigitValue(digits[i]) < 0) {
            throw RecordError(line.number, Shown(digits[i]) + " at column " +
                                               std::to_string(line.indent + from + i + 1) +
                                               " is not a hexadecimal digit");
        }
    }
    if (digits.size() % 2 != 0) {
        throw RecordError(line.number, "odd number of hexadecimal digits (" +
                                           std::to_string(digits.size()) + ")");
    }
    std::vector<std::uint8_t> bytes(digits.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Two digits make one byte, high digit first: "4A" gives 4*16+10 = 74.
        bytes[i] = static_cast<std::uint8_t>(DigitValue(digits[2 * i]) * 16 +
                                             DigitValue(digits[2 * i + 1]));
    }
    return bytes;
}

std::uint8_t Sum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const auto b : bytes) {
        sum += b;
    }
    return static_cast<std::uint8_t>(sum);
}

void CheckChecksum(const TextLine& line, std::uint8_t stated, std::uint8_t computed) {
    if (stated != computed) {
        throw RecordError(line.number, "bad checksum (the record says $" + image::HexByte(stated) +
                                           ", its bytes give $" + image::HexByte(computed) + ")");
    }
}

// Folds the bytes into one number, first byte most significant: 04 10 gives $0410. The widest
// address field passed here is 4 bytes.
std::uint32_t BigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (const auto b : bytes) {
        value = value << 8 | b;
    }
    return value;
}

// Address bytes of each S-record type; 0 marks a type that does not exist.
constexpr int kSRecordAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// Data bytes an Intel HEX record of each type must hold; -1 for any number.
constexpr int kIntelHexDataBytes[6] = {-1, 0, 2, 4, 2, 4};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Only spaces and tabs are trimmed; any other character left in a line reaches the parsers and is
// reported there.
constexpr std::string_view kBlanks = " \t";

} // namespace

std::vector<TextLine> SplitLines(std::span<const std::uint8_t> content) {
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    std::vector<TextLine> lines;
    // The byte-order mark is skipped only at the very start, so it counts neither as a line nor as
    // a column.
    std::size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    // The loop stops once start reaches the end, so a line end at the very end opens no empty last
    // line, and empty content gives no lines at all.
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        std::size_t next = end;
        if (end == std::string_view::npos) {
            end = next = text.size();
        } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            next = end + 2;
        } else {
            next = end + 1;
        }
        auto line = text.substr(start, end - start);
        // On an all-blank line first is its length and last is npos, which leaves empty text with
        // an indent equal to the blanks cut.
        const auto first = std::min(line.find_first_not_of(kBlanks), line.size());
        const auto last = line.find_last_not_of(kBlanks);
        line = line.substr(first, last == std::string_view::npos ? 0 : last + 1 - first);
        // Every line, blank or not, is numbered from 1. The text views into content, so content
        // must outlive the returned lines.
        lines.push_back({static_cast<int>(lines.size()) + 1, line, first});
        start = next;
    }
    return lines;
}

Record ParseIntelHexLine(const TextLine& line) {
    if (line.text.empty() || line.text[0] != ':') {
        throw RecordError(line.number, "not an Intel HEX record (it does not start with ':')");
    }
    const auto bytes = LineBytes(line, 1);
    // length, two address bytes, type, checksum
    constexpr std::size_t kFrame = 5;
    if (bytes.size() < kFrame) {
        throw RecordError(line.number, "too short for a record (" + std::to_string(bytes.size()) +
                                           " bytes, at least 5)");
    }
    // held is the number of data bytes the line actually carries.
    const std::size_t held = bytes.size() - kFrame;
    if (bytes[0] != held) {
        throw RecordError(line.number, "the length byte says " + std::to_string(bytes[0]) +
                                           " data bytes, the line holds " + std::to_string(held));
    }
    const auto body = std::span(bytes).first(bytes.size() - 1);
    // The stated checksum must equal the negated sum of the other bytes: for 00 00 00 01 that sum
    // is 1, so the checksum must be $FF.
    CheckChecksum(line, bytes.back(), static_cast<std::uint8_t>(-Sum(body)));
    const int type = bytes[3];
    // bytes[3] is 0-255, so only the upper bound needs checking; types 06 and above are unknown.
    if (type >= static_cast<int>(std::size(kIntelHexDataBytes))) {
        throw RecordError(line.number, "unknown record type " + image::HexByte(bytes[3]));
    }
    const int needed = kIntelHexDataBytes[type];
    // Type 00 takes any number of data bytes; every other type takes exactly the table's count,
    // for example exactly 2 for type 04.
    if (needed >= 0 && static_cast<std::size_t>(needed) != held) {
        throw RecordError(line.number, "a record of type " + image::HexByte(bytes[3]) + " holds " +
                                           std::to_string(needed) + " data bytes, this one " +
                                           std::to_string(held));
    }
    // The address is bytes 1-2, read big-endian; the data runs from byte 4 up to the checksum.
    return {type, BigEndian(body.subspan(1, 2)), {body.begin() + 4, body.end()}};
}

Record ParseSRecordLine(const TextLine& line) {
    if (line.text.empty() || line.text[0] != 'S') {
        throw RecordError(line.number, "not an S-record (it does not start with 'S')");
    }
    if (line.text.size() < 2) {
        throw RecordError(line.number, "no record type after the 'S'");
    }
    const char typeDigit = line.text[1];
    // Any character outside '0'-'9' lands outside 0-9, and the range check below catches it before
    // the table is indexed.
    const int type = typeDigit - '0';
    // S4 lies in range but has 0 address bytes in the table, so it is refused here too.
    if (type < 0 || type > 9 || kSRecordAddressBytes[type] == 0) {
        throw RecordError(line.number,
                          IsPrintable(typeDigit)
                              ? "unknown record type S" + std::string(1, typeDigit)
                              : "unknown record type: " + Shown(typeDigit) + " after the 'S'");
    }
    const auto bytes = LineBytes(line, 2);
    if (bytes.empty()) {
        throw RecordError(line.number, "the record has no count byte");
    }
    // The count covers everything after itself: address, data and checksum.
    const std::size_t held = bytes.size() - 1;
    if (bytes[0] != held) {
        throw RecordError(line.number, "the count byte says " + std::to_string(bytes[0]) +
                                           " bytes follow, the line holds " + std::to_string(held));
    }
    const std::size_t addressBytes = kSRecordAddressBytes[type];
    // The record needs room for its address field and its checksum; no data at all is allowed.
    if (held < addressBytes + 1) {
        throw RecordError(line.number, "too short for its " + std::to_string(addressBytes) +
                                           "-byte address and checksum");
    }
    const auto body = std::span(bytes).first(bytes.size() - 1);
    // The checksum is the ones' complement of the sum of count, address and data: 03 00 00 sums to
    // 3, so it must be $FC.
    CheckChecksum(line, bytes.back(), static_cast<std::uint8_t>(~Sum(body)));
    // The length checks above ensure that this subtraction cannot go below zero.
    const std::size_t dataBytes = held - addressBytes - 1;
    // Count and end records carry their number or start address in the address field.
    if (type >= 5 && dataBytes != 0) {
        throw RecordError(line.number, "an S" + std::string(1, typeDigit) +
                                           " record holds no data, this one holds " +
                                           std::to_string(dataBytes) + " bytes");
    }
    // Types S0-S3 keep their data; the address field is read big-endian in the width that belongs
    // to the type.
    return {type,
            BigEndian(body.subspan(1, addressBytes)),
            {body.begin() + 1 + static_cast<std::ptrdiff_t>(addressBytes), body.end()}};
}

} // namespace files
