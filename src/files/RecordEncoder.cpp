/*
 * Turns an EEPROM image into the bytes of a save file. Raw passes the image through whole, while
 * the text formats take at most its first 256 bytes and spell them as lines of hex. IntelHexText
 * and SRecordText walk the image in 16-byte slices, address each slice at $0400 plus its offset,
 * and close with the end record; SRecordText first writes an S0 header carrying kHeaderText. Each
 * record goes through AppendIntelHex or AppendSRecord, which add the frame and checksum, and then
 * through AppendLine, which writes the record mark, the bytes and the checksum, and ends the line
 * with LF.
 */
#include "files/RecordEncoder.h"

#include "image/Cells.h"
#include "image/HexText.h"
#include "image/WorkImage.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace files {

namespace {

constexpr std::uint32_t kDeviceBase = 0x0400; // device address of EEPROM offset 0
// The image is cut into records of this many data bytes, so 256 bytes give 16 data records.
constexpr std::size_t kBytesPerRecord = 16;
constexpr std::string_view kHeaderText = "torven-programmer";

// Spells value in width bytes, most significant first, keeping only the low width bytes: 0x0410
// with width 3 gives 00 04 10.
std::vector<std::uint8_t> BigEndian(std::uint32_t value, std::size_t width) {
    std::vector<std::uint8_t> bytes(width);
    for (std::size_t i = 0; i < width; ++i) {
        bytes[width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// One line: the record's mark, its bytes and their checksum in hex.
void AppendLine(std::string& text, std::string_view mark, const std::vector<std::uint8_t>& bytes,
                std::uint8_t checksum) {
    text += mark;
    for (const auto b : bytes) {
        text += image::HexByte(b);
    }
    text += image::HexByte(checksum);
    text += '\n';
}

// Keeps only the low 8 bits, the modulo-256 sum that both checksums start from.
std::uint8_t Sum(const std::vector<std::uint8_t>& bytes) {
    unsigned sum = 0;
    for (const auto b : bytes) {
        sum += b;
    }
    return static_cast<std::uint8_t>(sum);
}

// Length, 16-bit address, type, data; the checksum makes all bytes sum to 0.
void AppendIntelHex(std::string& text, std::uint8_t type, std::uint16_t address,
                    std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                    static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Negating the sum makes all bytes, checksum included, total 0 mod 256: the end record's bytes
    // 00 00 00 01 sum to 1, so its checksum is $FF.
    AppendLine(text, ":", bytes, static_cast<std::uint8_t>(-Sum(bytes)));
}

// Count, address, data; the checksum is the ones' complement of their sum.
void AppendSRecord(std::string& text, char type, std::size_t addressBytes, std::uint32_t address,
                   std::span<const std::uint8_t> data) {
    // The count covers the address field, the data and the checksum, but not itself: an end record
    // with a 2-byte address has count 3.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(addressBytes + data.size() + 1)};
    const auto field = BigEndian(address, addressBytes);
    bytes.insert(bytes.end(), field.begin(), field.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    // For that record the bytes are 03 00 00, their sum is 3 and the checksum ~3 is $FC.
    AppendLine(text, std::string{'S', type}, bytes, static_cast<std::uint8_t>(~Sum(bytes)));
}

std::string IntelHexText(std::span<const std::uint8_t> image) {
    std::string text;
    for (std::size_t offset = 0; offset < image.size(); offset += kBytesPerRecord) {
        // Offsets stay below 256 for the image EncodeRecordImage passes, so the address fits in 16
        // bits, at most $04F0.
        AppendIntelHex(text, 0x00, static_cast<std::uint16_t>(kDeviceBase + offset),
                       image.subspan(offset, std::min(kBytesPerRecord, image.size() - offset)));
    }
    // The end record: type 01, address 0, no data.
    AppendIntelHex(text, 0x01, 0, {});
    return text;
}

std::string SRecordText(std::span<const std::uint8_t> image, char dataType, char endType,
                        std::size_t addressBytes) {
    std::string text;
    const std::span header(reinterpret_cast<const std::uint8_t*>(kHeaderText.data()),
                           kHeaderText.size());
    // The header always uses a 2-byte address field holding 0, whatever width the data records
    // use.
    AppendSRecord(text, '0', 2, 0, header);
    for (std::size_t offset = 0; offset < image.size(); offset += kBytesPerRecord) {
        AppendSRecord(text, dataType, addressBytes,
                      kDeviceBase + static_cast<std::uint32_t>(offset),
                      image.subspan(offset, std::min(kBytesPerRecord, image.size() - offset)));
    }
    // The end record's address field, the start address in this format, is written as 0.
    AppendSRecord(text, endType, addressBytes, 0, {});
    return text;
}

} // namespace

std::vector<std::uint8_t> EncodeRecordImage(std::span<const std::uint8_t> image,
                                            SaveFormat format) {
    // The text formats cover at most the first kCells bytes; a shorter image gives fewer data
    // records, the last one shorter.
    const auto eeprom = image.first(std::min(image.size(), image::kCells));
    std::string text;
    switch (format) {
    case SaveFormat::Raw:
        // Raw returns the whole image, not just the first kCells bytes.
        return {image.begin(), image.end()};
    case SaveFormat::IntelHex:
        text = IntelHexText(eeprom);
        break;
    case SaveFormat::SRecords16:
        text = SRecordText(eeprom, '1', '9', 2);
        break;
    case SaveFormat::SRecords24:
        text = SRecordText(eeprom, '2', '8', 3);
        break;
    case SaveFormat::SRecords32:
        text = SRecordText(eeprom, '3', '7', 4);
        break;
    }
    return {text.begin(), text.end()};
}

} // namespace files
