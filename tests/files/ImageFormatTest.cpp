#include "files/ImageFormat.h"

#include "RecordText.h"
#include "files/RecordDecoder.h"
#include "files/RecordError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

using files::ImageFormat;
using files::SaveFormat;
using testing_support::DataFile;
using testing_support::Over;
using testing_support::Ramp;
using testing_support::TextBytes;

namespace {

std::vector<std::uint8_t> Joined(std::string_view head, std::vector<std::uint8_t> tail) {
    auto bytes = TextBytes(head);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

struct Content {
    std::string name;
    std::vector<std::uint8_t> bytes;
    ImageFormat format;
};

std::vector<Content> Contents() {
    const std::vector<std::uint8_t> erased(256, 0xFF);
    return {
        {"Empty", {}, ImageFormat::Raw},
        {"RampImage", Ramp(256), ImageFormat::Raw},
        {"ErasedImage", erased, ImageFormat::Raw},
        // Byte 10 of the ramp is a line feed, so the image has lines, none a record.
        {"ImageStartingWithColon", Joined(":", Ramp(255, 1)), ImageFormat::Raw},
        {"ImageStartingLikeAnIntelRecord", Joined(":10040000", {erased.begin(), erased.end() - 9}),
         ImageFormat::Raw},
        {"ImageStartingWithS1", Joined("S1", Ramp(254, 0x30)), ImageFormat::Raw},
        {"ImageStartingWithAnSRecordThenBinary", Joined("S9030000FC\n", {0x00, 0xFF, 0x0A}),
         ImageFormat::SRecords},
        // Record lines among other text: refused at the first line that is
        // not a record, never programmed as characters.
        {"RecordsAfterANoteStartingWithS", TextBytes("Setup notes\n:00000001FF\n"),
         ImageFormat::IntelHex},
        {"RecordsAfterACommentLine", TextBytes("; unit 0417\nS9030000FC\n"), ImageFormat::SRecords},
        {"RecordsAfterANoteInUtf8", TextBytes("; r\xC3\xA9glage\n:00000001FF\n"),
         ImageFormat::IntelHex},
        {"TextWithoutARecord", TextBytes("hello\n:0000\nS1 notes\n"), ImageFormat::Raw},
        {"IntelFile", TextBytes(":00000001FF\n"), ImageFormat::IntelHex},
        {"IntelAfterBlankLines", TextBytes("\r\n\n:00000001FF\n"), ImageFormat::IntelHex},
        {"IntelAfterAByteOrderMark", TextBytes("\xEF\xBB\xBF:00000001FF\n"), ImageFormat::IntelHex},
        {"IntelIndented", TextBytes(" \t :00000001FF\n"), ImageFormat::IntelHex},
        {"SRecordFile", TextBytes("S9030000FC"), ImageFormat::SRecords},
        // Damaged text files are taken as what they were meant to be, so the
        // decoder refuses them instead of their characters reaching the EEPROM.
        {"DamagedIntelText", TextBytes(":0304000012345600\n:00000001FF\n"), ImageFormat::IntelHex},
        {"DamagedSRecordText", TextBytes("S1zz\nS9030000FC\n"), ImageFormat::SRecords},
        {"DamagedIntelTextAfterAByteOrderMark", TextBytes("\xEF\xBB\xBF  :0304000012345600\n"),
         ImageFormat::IntelHex},
        // 256 bytes, a raw image's own length, are told apart like any other:
        // a raw image stays raw unless its first line is a record, or it is
        // text throughout and holds a line shaped like one.
        {"PrintableImageStartingWithColon", Joined(":", std::vector<std::uint8_t>(255, 'x')),
         ImageFormat::Raw},
        {"PrintableImageOfHexDigitsAfterAColon", TextBytes(":" + std::string(255, '0')),
         ImageFormat::Raw},
        {"PrintableImageOfColonsAndSDigits",
         Over(std::vector<std::uint8_t>(256, 'S'), 0, "S1:S9 ok\n:10 S5:\nS100\nS1000000\n"),
         ImageFormat::Raw},
        {"ErasedImageHoldingARecordLater", Over(erased, 100, "\n:00000001FF\n"), ImageFormat::Raw},
        {"ErasedImageStartingWithARecordLineWithABadChecksum", Over(erased, 0, ":00000001FE\n"),
         ImageFormat::Raw},
        {"ErasedImageStartingWithARecordLineRunIntoBinary", Over(erased, 0, ":00000001FF"),
         ImageFormat::Raw},
        {"ErasedImageStartingWithBlankLinesAndS1", Over(erased, 0, "\r\n \tS1"), ImageFormat::Raw},
        {"ImageStartingWithARecordThenBinary", Over(erased, 0, ":00000001FF\n"),
         ImageFormat::IntelHex},
        {"IntelRecordsOf256Bytes", DataFile("ramp-256-bytes.hex"), ImageFormat::IntelHex},
        {"SRecordsOf256Bytes", DataFile("ramp-256-bytes.s19"), ImageFormat::SRecords},
        {"IntelRecordsOf256BytesOneWithABadChecksum", Over(DataFile("ramp-256-bytes.hex"), 42, "5"),
         ImageFormat::IntelHex},
        {"IntelRecordsOf256BytesOneWithALetterForADigit",
         Over(DataFile("ramp-256-bytes.hex"), 100, "x"), ImageFormat::IntelHex},
        {"SRecordsOf256BytesEndingInAnIntelRecord",
         Joined(std::string(245 - 11, '\n') + "S9030000FC\n", TextBytes(":00000001FF")),
         ImageFormat::SRecords},
        {"IntelEndRecordOf256BytesAfterBlankLines",
         TextBytes(std::string(244, '\n') + ":00000001FF\n"), ImageFormat::IntelHex},
    };
}

} // namespace

class ContentFormat : public testing::TestWithParam<Content> {};

TEST_P(ContentFormat, IsDetected) {
    EXPECT_EQ(files::DetectImageFormat(GetParam().bytes), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Contents, ContentFormat, testing::ValuesIn(Contents()),
                         [](const auto& info) { return info.param.name; });

class RecordThenBinary : public testing::TestWithParam<std::size_t> {};

// Of any length, an image's own included, a valid first record makes the
// file records, and the binary after it is refused rather than read as raw.
TEST_P(RecordThenBinary, IsRefusedAtTheSecondLine) {
    const auto content = Joined(":00000001FF\n", std::vector<std::uint8_t>(GetParam() - 12, 0xFF));
    ASSERT_EQ(files::DetectImageFormat(content), ImageFormat::IntelHex);
    try {
        files::DecodeRecordImage(content, ImageFormat::IntelHex);
        FAIL() << "decoded without complaint";
    } catch (const files::RecordError& error) {
        EXPECT_EQ(error.line(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordThenBinary, testing::Values(13u, 255u, 256u, 257u, 1000u));

class SaveName : public testing::TestWithParam<std::pair<const char*, SaveFormat>> {};

TEST_P(SaveName, AsksForItsFormat) {
    EXPECT_EQ(files::SaveFormatForName(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveName,
    testing::Values(
        std::pair{"/tmp/a.hex", SaveFormat::IntelHex}, std::pair{"A.HEX", SaveFormat::IntelHex},
        std::pair{"a.ihx", SaveFormat::IntelHex}, std::pair{"a.s19", SaveFormat::SRecords16},
        std::pair{"A.S19", SaveFormat::SRecords16}, std::pair{"a.srec", SaveFormat::SRecords16},
        std::pair{"a.Mot", SaveFormat::SRecords16}, std::pair{"a.s28", SaveFormat::SRecords24},
        std::pair{"a.S37", SaveFormat::SRecords32}, std::pair{"a.bin", SaveFormat::Raw},
        std::pair{"a", SaveFormat::Raw}, std::pair{"a.hex.bin", SaveFormat::Raw},
        std::pair{"a.bin.hex", SaveFormat::IntelHex}, std::pair{"folder.hex/a", SaveFormat::Raw},
        std::pair{"a.hexx", SaveFormat::Raw}, std::pair{"a.s1", SaveFormat::Raw}));
