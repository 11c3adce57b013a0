// The image-file decoder against any bytes a file may hold. Whatever the
// bytes, telling the format apart and decoding either record format either
// refuses them with a RecordError or gives the 256 cells; and every image,
// once Save As has written it in any record format, opens as the same cells.

#include "files/ImageFormat.h"
#include "files/RecordDecoder.h"
#include "files/RecordEncoder.h"
#include "files/RecordError.h"
#include "image/Cells.h"
#include "image/HexText.h"
#include "image/WorkImage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kImageSize = image::kCells;

// A fault the fuzzer is there to find: abort, so libFuzzer keeps the input.
[[noreturn]] void Fail(const char* format, const char* what) {
    std::fprintf(stderr, "image file fuzzer: %s: %s\n", format, what);
    std::abort();
}

const char* FormatName(files::ImageFormat format) {
    return format == files::ImageFormat::IntelHex ? "Intel HEX" : "S-records";
}

// The cells a record file describes, or nothing when the decoder refuses it.
// Any other exception escapes, and libFuzzer reports it as a crash.
std::optional<std::vector<std::uint8_t>> Decode(std::span<const std::uint8_t> content,
                                                files::ImageFormat format) {
    try {
        auto image = files::DecodeRecordImage(content, format);
        if (image.size() != kImageSize) {
            Fail(FormatName(format), "decoded an image that is not 256 bytes");
        }
        return image;
    } catch (const files::RecordError&) {
        return std::nullopt;
    }
}

struct Encoding {
    files::SaveFormat written;
    files::ImageFormat read;
    const char* name;
};

constexpr std::array<Encoding, 4> kEncodings{{
    {files::SaveFormat::IntelHex, files::ImageFormat::IntelHex, "Intel HEX"},
    {files::SaveFormat::SRecords16, files::ImageFormat::SRecords, "S1/S9"},
    {files::SaveFormat::SRecords24, files::ImageFormat::SRecords, "S2/S8"},
    {files::SaveFormat::SRecords32, files::ImageFormat::SRecords, "S3/S7"},
}};

// What Save As writes of a working image opens as its first 256 bytes, with
// 0xFF for cells a shortened one lacks: what WRITE would send.
void CheckRoundTrips(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> expected(image.begin(),
                                       image.begin() + std::min(image.size(), kImageSize));
    expected.resize(kImageSize, image::kErasedByte);
    for (const auto& encoding : kEncodings) {
        const auto text = files::EncodeRecordImage(image, encoding.written);
        if (files::DetectImageFormat(text) != encoding.read) {
            Fail(encoding.name, "a saved file is not recognised as its format");
        }
        const auto back = Decode(text, encoding.read);
        if (!back) {
            Fail(encoding.name, "the decoder refuses what the encoder wrote");
        }
        if (*back != expected) {
            Fail(encoding.name, "a saved file opens as other bytes");
        }
    }
}

// Gives a record line, its digits from `digits` on, the length and checksum
// its other bytes call for; a line that is not all hex digits in pairs stays.
void MakeConsistent(std::span<std::uint8_t> line, std::size_t digits, bool intelHex) {
    const auto hex = line.subspan(std::min(digits, line.size()));
    if (hex.size() < 4 || hex.size() % 2 != 0) {
        return;
    }
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char* pair = reinterpret_cast<const char*>(hex.data()) + 2 * i;
        if (std::from_chars(pair, pair + 2, bytes[i], 16).ptr != pair + 2) {
            return;
        }
    }
    // Intel HEX counts the data bytes after length, address and type; an
    // S-record counts every byte after its count.
    const std::size_t counted =
        intelHex ? bytes.size() - std::min<std::size_t>(bytes.size(), 5) : bytes.size() - 1;
    bytes[0] = static_cast<std::uint8_t>(counted);
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        sum += bytes[i];
    }
    bytes.back() = static_cast<std::uint8_t>(intelHex ? -sum : ~sum);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::string digitPair = image::HexByte(bytes[i]);
        std::copy(digitPair.begin(), digitPair.end(), hex.begin() + 2 * i);
    }
}

// The content with every line shaped like a record made consistent. Nearly
// every record line the fuzzer makes up has a wrong checksum, which stops the
// decoder before the addresses, types, counts and overlaps behind it.
std::vector<std::uint8_t> WithConsistentRecords(std::span<const std::uint8_t> content) {
    std::vector<std::uint8_t> text(content.begin(), content.end());
    auto start = text.begin();
    while (start != text.end()) {
        const auto end =
            std::find_if(start, text.end(), [](std::uint8_t c) { return c == '\r' || c == '\n'; });
        // Blanks before a record are the decoder's to drop; they stay.
        const auto first =
            std::find_if(start, end, [](std::uint8_t c) { return c != ' ' && c != '\t'; });
        const std::span line(first, end);
        if (!line.empty() && line[0] == ':') {
            MakeConsistent(line, 1, true);
        } else if (line.size() > 1 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9') {
            MakeConsistent(line, 2, false);
        }
        start = end == text.end() ? end : end + 1;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span content(data, size);
    // Telling the formats apart must survive any content. Its answer decides
    // nothing here: both decoders get every input, so a file the detection
    // sends one way today cannot hide a fault of the other.
    static_cast<void>(files::DetectImageFormat(content));
    const auto consistent = WithConsistentRecords(content);
    for (const auto format : {files::ImageFormat::IntelHex, files::ImageFormat::SRecords}) {
        if (const auto image = Decode(content, format)) {
            CheckRoundTrips(*image);
        }
        if (const auto image = Decode(consistent, format)) {
            CheckRoundTrips(*image);
        }
    }
    // The same bytes as a working image an editor left, of any length.
    CheckRoundTrips(content);
    return 0;
}
