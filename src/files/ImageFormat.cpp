#include "files/ImageFormat.h"

#include "files/RecordError.h"
#include "files/RecordLine.h"
#include "image/WorkImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace files {

namespace {

bool IsTextByte(std::uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\r' || byte == '\n';
}

// The line end is looked for on the first line only, so a long raw file costs
// no more than a short one.
TextLine FirstLine(std::span<const std::uint8_t> content) {
    const auto end = std::find_if(content.begin(), content.end(),
                                  [](std::uint8_t b) { return b == '\r' || b == '\n'; });
    const auto lines = SplitLines(content.first(static_cast<std::size_t>(end - content.begin())));
    return lines.empty() ? TextLine{1, {}} : lines.front();
}

// The format a line begins like, before any of it is checked.
ImageFormat LooksLike(std::string_view text) {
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

// The format of a file every line of which, blank ones aside, is a complete
// record of the kind its first one begins like; Raw for anything else.
ImageFormat RecordsThroughout(std::span<const std::uint8_t> content) {
    ImageFormat format = ImageFormat::Raw;
    for (const auto& line : SplitLines(content)) {
        if (line.text.empty()) {
            continue;
        }
        if (format == ImageFormat::Raw) {
            format = LooksLike(line.text);
            if (format == ImageFormat::Raw) {
                return ImageFormat::Raw;
            }
        }
        if (!IsCompleteRecord(line, format)) {
            return ImageFormat::Raw;
        }
    }
    return format;
}

} // namespace

ImageFormat DetectImageFormat(std::span<const std::uint8_t> content) {
    // A raw image's own length: its bytes can be anything, so only a file
    // that can be nothing but records is read as records.
    if (content.size() == image::WorkImage::kSize) {
        return RecordsThroughout(content);
    }
    const TextLine first = FirstLine(content);
    const ImageFormat begun = LooksLike(first.text);
    if (begun != ImageFormat::Raw && IsCompleteRecord(first, begun)) {
        return begun;
    }
    if (!std::all_of(content.begin(), content.end(), IsTextByte)) {
        return ImageFormat::Raw;
    }
    // Text throughout: the first line that is not blank tells what it was meant to be.
    for (const auto& line : SplitLines(content)) {
        if (!line.text.empty()) {
            return LooksLike(line.text);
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
