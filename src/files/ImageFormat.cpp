#include "files/ImageFormat.h"

#include "files/RecordError.h"
#include "files/RecordLine.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

namespace files {

namespace {

// UTF-8, ASCII included, with no control character but tab and the line ends:
// what an editor saves. Few raw images pass: an erased cell reads 0xFF, which
// UTF-8 never holds, and binary data is full of control bytes.
bool IsText(std::span<const std::uint8_t> content) {
    const bool controls = std::any_of(content.begin(), content.end(), [](std::uint8_t b) {
        return (b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F;
    });
    if (controls) {
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoding is what finds a faulty sequence; the text itself is not needed.
    const QString decoded =
        decoder.decode(QByteArrayView(content.data(), static_cast<qsizetype>(content.size())));
    return !decoder.hasError();
}

// The format the line's mark names (':', or 'S' and a digit), before any of
// the rest is looked at.
ImageFormat MarkedAs(std::string_view text) {
    if (text.starts_with(':')) {
        return ImageFormat::IntelHex;
    }
    if (text.size() > 1 && text[0] == 'S' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        return ImageFormat::SRecords;
    }
    return ImageFormat::Raw;
}

bool IsCompleteRecord(const TextLine& line, ImageFormat format) {
    try {
        if (format == ImageFormat::IntelHex) {
            ParseIntelHexLine(line);
        } else {
            ParseSRecordLine(line);
        }
        return true;
    } catch (const RecordError&) {
        return false;
    }
}

// See DetectImageFormat: the mark, then a length or count byte the line is
// exactly as long as.
ImageFormat ShapedLikeARecord(std::string_view text) {
    const ImageFormat format = MarkedAs(text);
    if (format == ImageFormat::Raw) {
        return format;
    }
    const bool intel = format == ImageFormat::IntelHex;
    const auto digits = text.substr(intel ? 1 : 2);
    unsigned stated = 0;
    if (digits.size() < 2 ||
        std::from_chars(digits.data(), digits.data() + 2, stated, 16).ptr != digits.data() + 2) {
        return ImageFormat::Raw;
    }
    if (intel) {
        // The length byte counts the data; length, address, type and checksum come with it.
        return digits.size() == 2 * (stated + 5) ? format : ImageFormat::Raw;
    }
    // The count byte counts the bytes after it: at least a 16-bit address and the checksum.
    return stated >= 3 && digits.size() == 2 * (stated + 1) ? format : ImageFormat::Raw;
}

} // namespace

ImageFormat DetectImageFormat(std::span<const std::uint8_t> content) {
    const auto lines = SplitLines(content);
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const TextLine& line) { return !line.text.empty(); });
    if (first == lines.end()) {
        return ImageFormat::Raw;
    }
    if (const auto marked = MarkedAs(first->text);
        marked != ImageFormat::Raw && IsCompleteRecord(*first, marked)) {
        return marked;
    }
    if (!IsText(content)) {
        return ImageFormat::Raw;
    }
    for (const auto& line : lines) {
        if (const auto shaped = ShapedLikeARecord(line.text); shaped != ImageFormat::Raw) {
            return shaped;
        }
    }
    return ImageFormat::Raw;
}

SaveFormat SaveFormatForName(const std::filesystem::path& name) {
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::pair<std::string_view, SaveFormat>, 7> kExtensions{{
        {".hex", SaveFormat::IntelHex},
        {".ihx", SaveFormat::IntelHex},
        {".s19", SaveFormat::SRecords16},
        {".srec", SaveFormat::SRecords16},
        {".mot", SaveFormat::SRecords16},
        {".s28", SaveFormat::SRecords24},
        {".s37", SaveFormat::SRecords32},
    }};
    for (const auto& [known, format] : kExtensions) {
        if (extension == known) {
            return format;
        }
    }
    return SaveFormat::Raw;
}

} // namespace files
