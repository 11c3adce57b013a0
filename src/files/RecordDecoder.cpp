/*
 * Decodes Intel HEX or S-record text into a full EEPROM image. Decode walks the non-empty lines
 * and parses each with the format's line parser. It hands each record to a format reader, which
 * tracks state such as the Intel HEX base address or the S-record data count, and places data
 * through ImageBuilder. ImageBuilder starts from erased cells, maps each address to a cell, and
 * rejects data that is out of range, mixes addressing or conflicts with earlier data. Every
 * refusal is a RecordError carrying a line number, so the caller gets either a complete image or
 * the first faulty line.
 */
#include "files/RecordDecoder.h"

#include "files/RecordError.h"
#include "files/RecordLine.h"
#include "image/Cells.h"
#include "image/HexText.h"
#include "image/WorkImage.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace files {

namespace {

constexpr std::uint64_t kDeviceBase = 0x0400; // device address of EEPROM offset 0
constexpr std::size_t kSize = image::kCells;

std::string Address(std::uint64_t address) {
    char text[24];
    // Prints at least four hex digits: 0x10 prints "$0010", and 0x12345 prints "$12345".
    std::snprintf(text, sizeof text, "$%04llX", static_cast<unsigned long long>(address));
    return text;
}

enum class Addressing { Undecided, Device, Offsets };

// The 256 cells as the records fill them, remembering which line filled each
// so a conflict can name both lines.
class ImageBuilder {
public:
    // A byte that throws leaves the record's earlier bytes placed. The exception ends Decode,
    // though, and the local builder goes with it, so no partial image escapes.
    void place(std::uint64_t address, std::span<const std::uint8_t> data, int line) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            placeByte(address + i, data[i], line);
        }
    }

    std::vector<std::uint8_t> bytes() const { return {cells_.begin(), cells_.end()}; }

private:
    void placeByte(std::uint64_t at, std::uint8_t value, int line) {
        Addressing kind = Addressing::Undecided;
        // An address in neither window is refused at this byte.
        if (at >= kDeviceBase && at < kDeviceBase + kSize) {
            kind = Addressing::Device;
        } else if (at < kSize) {
            kind = Addressing::Offsets;
        } else {
            throw RecordError(line, "data at " + Address(at) +
                                        " lies outside the EEPROM (device addresses "
                                        "$0400-$04FF, or offsets $0000-$00FF)");
        }
        // The first placed byte fixes the addressing for the whole file. decidedOn_ keeps that
        // byte's line for the mixed-addressing message.
        if (addressing_ == Addressing::Undecided) {
            addressing_ = kind;
            decidedOn_ = line;
        } else if (kind != addressing_) {
            throw RecordError(
                line, "data at " + Address(at) +
                          (kind == Addressing::Offsets
                               ? " is an offset, but line " + std::to_string(decidedOn_) +
                                     " placed data by device address"
                               : " is a device address, but line " + std::to_string(decidedOn_) +
                                     " placed data by offset"));
        }
        // Both windows fold onto the same cells: device address $0410 and offset $0010 both land
        // on cell $10.
        const std::size_t offset = at % kSize;
        // Writing the same value twice is accepted, and the first line stays recorded as the
        // cell's filler. Only a different value counts as a conflict.
        if (filledOn_[offset] != 0 && cells_[offset] != value) {
            throw RecordError(line, "data at " + Address(at) + " is $" + image::HexByte(value) +
                                        ", but line " + std::to_string(filledOn_[offset]) +
                                        " put $" + image::HexByte(cells_[offset]) + " there");
        }
        cells_[offset] = value;
        if (filledOn_[offset] == 0) {
            filledOn_[offset] = line;
        }
    }

    // Cells that no record fills keep the erased value.
    std::array<std::uint8_t, kSize> cells_ = MakeErased();
    std::array<int, kSize> filledOn_{}; // 0: no record has filled the cell
    Addressing addressing_ = Addressing::Undecided;
    int decidedOn_ = 0;

    static std::array<std::uint8_t, kSize> MakeErased() {
        std::array<std::uint8_t, kSize> cells;
        cells.fill(image::kErasedByte);
        return cells;
    }
};

// Intel HEX data addresses are 16-bit offsets from a base that the extended
// address records set; the start address records mean nothing to an EEPROM.
class IntelHexReader {
public:
    // True for the end record.
    bool apply(const Record& record, int line, ImageBuilder& image) {
        switch (record.type) {
        case 0x00:
            image.place(base_ + record.address, record.data, line);
            return false;
        case 0x01:
            return true;
        case 0x02: // extended segment address: a paragraph number
            // Example: data $0040 gives base $0400, so a later data record at $0010 lands on
            // device address $0410.
            base_ = static_cast<std::uint64_t>(record.data[0] << 8 | record.data[1]) << 4;
            return false;
        case 0x04: // extended linear address: the upper 16 bits
            // Example: data $0001 gives base $10000, which puts every later data record outside
            // both windows.
            base_ = static_cast<std::uint64_t>(record.data[0] << 8 | record.data[1]) << 16;
            return false;
        // Start address records (types 03 and 05) and any other type are ignored.
        default:
            return false;
        }
    }

private:
    std::uint64_t base_ = 0;
};

// S-record data records carry full addresses; the count records check how
// many of them came before, and S0 is a free-form header.
class SRecordReader {
public:
    bool apply(const Record& record, int line, ImageBuilder& image) {
        switch (record.type) {
        case 1:
        case 2:
        case 3:
            image.place(record.address, record.data, line);
            ++dataRecords_;
            return false;
        case 5:
        case 6:
            // S5 and S6 are compared against the data records seen so far, so a count record in
            // the middle checks only the lines before it.
            if (record.address != dataRecords_) {
                throw RecordError(line, "the count record says " + std::to_string(record.address) +
                                            " data records, the file has " +
                                            std::to_string(dataRecords_) + " before it");
            }
            return false;
        case 7:
        case 8:
        case 9:
            return true;
        // S0 headers and any other type place nothing.
        default:
            return false;
        }
    }

private:
    std::uint32_t dataRecords_ = 0;
};

template <typename Reader>
std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> content,
                                 Record (*parse)(const TextLine&)) {
    Reader reader;
    ImageBuilder image;
    int endLine = 0;
    int lastLine = 1;
    for (const auto& line : SplitLines(content)) {
        if (line.text.empty()) {
            continue;
        }
        // Once the end record is seen, any later non-empty line is refused. Blank lines after it
        // are allowed.
        if (endLine != 0) {
            throw RecordError(line.number,
                              "text after the end record on line " + std::to_string(endLine));
        }
        lastLine = line.number;
        if (reader.apply(parse(line), line.number, image)) {
            endLine = line.number;
        }
    }
    if (endLine == 0) {
        throw RecordError(lastLine, "the file ends without an end record");
    }
    return image.bytes();
}

} // namespace

std::vector<std::uint8_t> DecodeRecordImage(std::span<const std::uint8_t> content,
                                            ImageFormat format) {
    switch (format) {
    case ImageFormat::IntelHex:
        return Decode<IntelHexReader>(content, ParseIntelHexLine);
    case ImageFormat::SRecords:
        return Decode<SRecordReader>(content, ParseSRecordLine);
    case ImageFormat::Raw:
        break;
    }
    // Reached for Raw, and for any enumerator value the switch does not list.
    throw std::invalid_argument("a raw image holds no records");
}

} // namespace files
