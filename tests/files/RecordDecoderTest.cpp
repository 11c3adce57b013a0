/*
 * Checks that Intel HEX and S-record text is told apart and decoded into the 256-byte EEPROM
 * image, using two parameterized tables. Each valid file must be detected as its listed format and
 * decode to an erased image of 0xFF with its patches written over it. Each broken file must still
 * be detected as its format, and must then be refused with a RecordError whose line number and
 * reason match exactly. A last test has the decoder reject the Raw format outright.
 */
#include "files/RecordDecoder.h"

#include "RecordText.h"
#include "files/RecordError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

using files::ImageFormat;
using testing_support::TextBytes;

namespace {

// One run of bytes the decoded image must hold, starting at an image offset from 0 to 255.
struct Patch {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

// A record text that must decode cleanly; name becomes the gtest test name, so it must be unique
// and hold only letters, digits and underscores.
struct ValidFile {
    const char* name;
    ImageFormat format;
    const char* text;
    std::vector<Patch> patches; // over an erased image
};

// Builds the expected image: 256 bytes of 0xFF with each patch copied in, in order, so a later
// patch overwrites an earlier one; offset plus patch length must not pass 256.
std::vector<std::uint8_t> Patched(const std::vector<Patch>& patches) {
    std::vector<std::uint8_t> image(256, 0xFF);
    for (const auto& patch : patches) {
        std::copy(patch.bytes.begin(), patch.bytes.end(), image.begin() + patch.offset);
    }
    return image;
}

// Device addresses $0400-$04FF and offsets $0000-$00FF both land on image offsets 0-255, so a
// record at $0400 patches offset 0. With a segment record of $0030 the base is $0030 times 16 =
// $0300, and a record at $0100 lands at $0400, offset 0. In the first entry the checksum is the
// two's complement of the byte sum: $03+$04+$00+$00+$12+$34+$56 = $A3, and $100-$A3 = $5D.
// Overlapping records are accepted when they agree: IntelSameValueTwice writes 3 and 4 at
// $0402-$0403 twice.
const ValidFile kValidFiles[] = {
    {"IntelDeviceAddresses",
     ImageFormat::IntelHex,
     ":030400001234565D\n:00000001FF\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelLowerCaseDigits",
     ImageFormat::IntelHex,
     ":0304f000abcdefa2\n:00000001ff\n",
     {{0xF0, {0xAB, 0xCD, 0xEF}}}},
    {"IntelCrLf",
     ImageFormat::IntelHex,
     ":030400001234565D\r\n:00000001FF\r\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelLoneCr",
     ImageFormat::IntelHex,
     ":030400001234565D\r:00000001FF\r",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelTrailingBlankLines",
     ImageFormat::IntelHex,
     ":030400001234565D\n:00000001FF\n\n  \r\n\t\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelBlankLinesAndTrailingSpaces",
     ImageFormat::IntelHex,
     "\n:030400001234565D  \n\n:00000001FF",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelRecordOf32Bytes",
     ImageFormat::IntelHex,
     ":20041000202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3FDC\n:"
     "00000001FF\n",
     {{0x10, testing_support::Ramp(32, 0x20)}}},
    {"IntelRecordOf255BytesByOffset",
     ImageFormat::IntelHex,
     ":FF000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728"
     "292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F505152535455"
     "565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F808182"
     "838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9FA0A1A2A3A4A5A6A7A8A9AAABACADAEAF"
     "B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDC"
     "DDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFE80\n:00000001FF\n",
     {{0x00, testing_support::Ramp(255)}}},
    {"IntelExtendedLinearAddressZero",
     ImageFormat::IntelHex,
     ":020000040000FA\n:030400001234565D\n:00000001FF\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelExtendedSegmentAddress",
     ImageFormat::IntelHex,
     ":020000020030CC\n:020100001122CA\n:00000001FF\n",
     {{0x00, {0x11, 0x22}}}},
    {"IntelOffsets",
     ImageFormat::IntelHex,
     ":02000000AA55FF\n:0100FF007789\n:00000001FF\n",
     {{0x00, {0xAA, 0x55}}, {0xFF, {0x77}}}},
    {"IntelSameValueTwice",
     ImageFormat::IntelHex,
     ":0404000001020304EE\n:03040200030405EB\n:00000001FF\n",
     {{0x00, {1, 2, 3, 4, 5}}}},
    {"IntelStartRecordsIgnored",
     ImageFormat::IntelHex,
     ":0400000300000400F5\n:0400000500000400F3\n:030400001234565D\n:00000001FF\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelDescendingAddresses",
     ImageFormat::IntelHex,
     ":0104F000F01B\n:0104000000FB\n:00000001FF\n",
     {{0xF0, {0xF0}}, {0x00, {0x00}}}},
    {"IntelOnlyTheEndRecord", ImageFormat::IntelHex, ":00000001FF\n", {}},
    // What editors and other tools put around records: a UTF-8 byte-order
    // mark, indented lines.
    {"IntelAfterAByteOrderMark",
     ImageFormat::IntelHex,
     "\xEF\xBB\xBF:030400001234565D\r\n:00000001FF\r\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"IntelIndented",
     ImageFormat::IntelHex,
     "  :030400001234565D\n\t:00000001FF\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"SRecordsAfterAByteOrderMarkAndABlankLine",
     ImageFormat::SRecords,
     "\xEF\xBB\xBF\n   S106040012345659\nS9030000FC\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"SRecordsHeaderCountAndS9",
     ImageFormat::SRecords,
     "S00600004844521B\nS106040012345659\nS5030001FB\nS9030000FC\n",
     {{0x00, {0x12, 0x34, 0x56}}}},
    {"SRecordsS2AndS8",
     ImageFormat::SRecords,
     "S2060004F0ABCD8D\nS804000000FB\n",
     {{0xF0, {0xAB, 0xCD}}}},
    {"SRecordsS3S6AndS7",
     ImageFormat::SRecords,
     "S307000004000102F1\nS3060000041003E2\nS604000002F9\nS70500000000FA\n",
     {{0x00, {1, 2}}, {0x10, {3}}}},
    {"SRecordsOffsets",
     ImageFormat::SRecords,
     "S1050080808179\nS9030000FC\n",
     {{0x80, {0x80, 0x81}}}},
    {"SRecordsS1AndS3Mixed",
     ImageFormat::SRecords,
     "S104040001F6\nS306000004FFFEF8\nS9030000FC\n",
     {{0x00, {0x01}}, {0xFF, {0xFE}}}},
    {"SRecordsLowerCaseCrLf",
     ImageFormat::SRecords,
     "S2060004f0abcd8d\r\nS804000000fb\r\n\r\n",
     {{0xF0, {0xAB, 0xCD}}}},
};

} // namespace

// Runs IsDetectedAndDecoded once for each entry of kValidFiles.
class ValidRecordFile : public testing::TestWithParam<ValidFile> {};

TEST_P(ValidRecordFile, IsDetectedAndDecoded) {
    const auto& file = GetParam();
    const auto content = TextBytes(file.text);
    // Detection must pick the listed format from the text alone, before any decoding.
    EXPECT_EQ(files::DetectImageFormat(content), file.format);
    // The image is compared whole, so every byte outside the patches must still be 0xFF.
    EXPECT_EQ(files::DecodeRecordImage(content, file.format), Patched(file.patches));
}

// Each instance is named after its table entry, so a failure shows which file broke.
INSTANTIATE_TEST_SUITE_P(Files, ValidRecordFile, testing::ValuesIn(kValidFiles),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A record text the decoder must refuse; line is the 1-based line the error must name and reason
// its exact message text.
struct BrokenFile {
    const char* name;
    ImageFormat format;
    const char* text;
    int line;
    const char* reason;
};

const BrokenFile kBrokenFiles[] = {
    {"IntelBadChecksum", ImageFormat::IntelHex, ":020000040000FA\n:030400001234565E\n:00000001FF\n",
     2, "bad checksum (the record says $5E, its bytes give $5D)"},
    {"IntelBadChecksumOnTheFirstLine", ImageFormat::IntelHex, ":030400001234565E\n:00000001FF\n", 1,
     "bad checksum (the record says $5E, its bytes give $5D)"},
    {"IntelOddDigits", ImageFormat::IntelHex, ":030400001234565D\n:00000001F\n", 2,
     "odd number of hexadecimal digits (9)"},
    {"IntelNotADigit", ImageFormat::IntelHex, ":030400001234565D\n:0304000012G4565D\n", 2,
     "'G' at column 12 is not a hexadecimal digit"},
    {"IntelBinaryByteInALaterLine", ImageFormat::IntelHex,
     ":030400001234565D\n:03\xFF"
     "40000\n",
     2, "byte $FF at column 4 is not a hexadecimal digit"},
    {"IntelLengthDisagrees", ImageFormat::IntelHex, ":040400001234565C\n:00000001FF\n", 1,
     "the length byte says 4 data bytes, the line holds 3"},
    {"IntelTooShort", ImageFormat::IntelHex, ":030400001234565D\n:0000\n", 2,
     "too short for a record (2 bytes, at least 5)"},
    {"IntelUnknownType", ImageFormat::IntelHex, ":00000006FA\n:00000001FF\n", 1,
     "unknown record type 06"},
    {"IntelAddressRecordOfThreeBytes", ImageFormat::IntelHex, ":03000004000000F9\n", 1,
     "a record of type 04 holds 2 data bytes, this one 3"},
    {"IntelEndRecordWithData", ImageFormat::IntelHex, ":0100000100FE\n", 1,
     "a record of type 01 holds 0 data bytes, this one 1"},
    {"IntelNotARecord", ImageFormat::IntelHex, ":030400001234565D\n; comment\n:00000001FF\n", 2,
     "not an Intel HEX record (it does not start with ':')"},
    {"IntelCommentBeforeTheRecords", ImageFormat::IntelHex,
     "; unit 0417\n:030400001234565D\n:00000001FF\n", 1,
     "not an Intel HEX record (it does not start with ':')"},
    // Columns count the blanks before the record, as an editor shows them.
    {"IntelIndentedNotADigit", ImageFormat::IntelHex, "\xEF\xBB\xBF  :0304000012G4565D\n", 1,
     "'G' at column 14 is not a hexadecimal digit"},
    {"SRecordsAfterANote", ImageFormat::SRecords, "Setup notes\nS106040012345659\nS9030000FC\n", 1,
     "unknown record type Se"},
    {"IntelRecordAfterTheEnd", ImageFormat::IntelHex, ":00000001FF\n\n:030400001234565D\n", 3,
     "text after the end record on line 1"},
    {"IntelNoEndRecord", ImageFormat::IntelHex, ":030400001234565D\n:0104F000F01B\n\n", 2,
     "the file ends without an end record"},
    {"IntelOutsideBothRanges", ImageFormat::IntelHex, ":0103000001FB\n:00000001FF\n", 1,
     "data at $0300 lies outside the EEPROM (device addresses $0400-$04FF, or offsets "
     "$0000-$00FF)"},
    {"IntelRunsPastTheEeprom", ImageFormat::IntelHex, ":0304FE00010203F5\n:00000001FF\n", 1,
     "data at $0500 lies outside the EEPROM (device addresses $0400-$04FF, or offsets "
     "$0000-$00FF)"},
    {"IntelExtendedLinearAddressElsewhere", ImageFormat::IntelHex,
     ":020000040001F9\n:030400001234565D\n:00000001FF\n", 2,
     "data at $10400 lies outside the EEPROM (device addresses $0400-$04FF, or offsets "
     "$0000-$00FF)"},
    {"IntelOffsetAfterDeviceAddress", ImageFormat::IntelHex,
     ":030400001234565D\n:0100050009F1\n:00000001FF\n", 2,
     "data at $0005 is an offset, but line 1 placed data by device address"},
    {"IntelDeviceAddressAfterOffset", ImageFormat::IntelHex,
     ":0100050009F1\n:030400001234565D\n:00000001FF\n", 2,
     "data at $0400 is a device address, but line 1 placed data by offset"},
    {"IntelOverlapWithAnotherValue", ImageFormat::IntelHex,
     ":030400001234565D\n:010401009961\n:00000001FF\n", 2,
     "data at $0401 is $99, but line 1 put $34 there"},
    {"SRecordsBadChecksum", ImageFormat::SRecords, "S106040012345658\nS9030000FC\n", 1,
     "bad checksum (the record says $58, its bytes give $59)"},
    {"SRecordsCountDisagrees", ImageFormat::SRecords, "S1060400123456785A\nS9030000FC\n", 1,
     "the count byte says 6 bytes follow, the line holds 7"},
    {"SRecordsUnknownTypeS4", ImageFormat::SRecords, "S106040012345659\nS4030400F8\n", 2,
     "unknown record type S4"},
    {"SRecordsTypeNotADigit", ImageFormat::SRecords, "S106040012345659\nSX030400F8\n", 2,
     "unknown record type SX"},
    {"SRecordsControlByteForTheType", ImageFormat::SRecords,
     "S106040012345659\nS\x07"
     "030400F8\n",
     2, "unknown record type: byte $07 after the 'S'"},
    {"SRecordsNoType", ImageFormat::SRecords, "S106040012345659\nS\n", 2,
     "no record type after the 'S'"},
    {"SRecordsNoCountByte", ImageFormat::SRecords, "S106040012345659\nS1\n", 2,
     "the record has no count byte"},
    {"SRecordsTooShortForTheAddress", ImageFormat::SRecords, "S106040012345659\nS102FFFF\n", 2,
     "too short for its 2-byte address and checksum"},
    {"SRecordsCountRecordDisagrees", ImageFormat::SRecords,
     "S106040012345659\nS5030002FA\nS9030000FC\n", 2,
     "the count record says 2 data records, the file has 1 before it"},
    {"SRecordsEndWithData", ImageFormat::SRecords, "S106040012345659\nS9060000010203F3\n", 2,
     "an S9 record holds no data, this one holds 3 bytes"},
    {"SRecordsNoEndRecord", ImageFormat::SRecords, "S00600004844521B\nS106040012345659\n", 2,
     "the file ends without an end record"},
    {"SRecordsDataAfterTheEnd", ImageFormat::SRecords, "S9030000FC\nS106040012345659\n", 2,
     "text after the end record on line 1"},
    {"SRecordsOutsideBothRanges", ImageFormat::SRecords, "S20501040001F4\nS804000000FB\n", 1,
     "data at $10400 lies outside the EEPROM (device addresses $0400-$04FF, or offsets "
     "$0000-$00FF)"},
    {"SRecordsOverlapWithAnotherValue", ImageFormat::SRecords,
     "S106040012345659\nS10504000102F3\nS9030000FC\n", 2,
     "data at $0400 is $01, but line 1 put $12 there"},
    {"SRecordsIntelLineAmongThem", ImageFormat::SRecords, "S106040012345659\n:00000001FF\n", 2,
     "not an S-record (it does not start with 'S')"},
};

} // namespace

// Runs IsRefusedWithTheLineAndTheReason once for each entry of kBrokenFiles.
class BrokenRecordFile : public testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenRecordFile, IsRefusedWithTheLineAndTheReason) {
    const auto& file = GetParam();
    const auto content = TextBytes(file.text);
    // Taken as raw, a broken text file would reach the EEPROM as characters.
    ASSERT_EQ(files::DetectImageFormat(content), file.format);
    // Reaching FAIL means DecodeRecordImage returned normally; an exception other than RecordError
    // escapes the catch and fails the test as well.
    try {
        files::DecodeRecordImage(content, file.format);
        FAIL() << "decoded without complaint";
    } catch (const files::RecordError& error) {
        // The line, the reason and the combined what() text are each checked, so any change in
        // message wording fails here.
        EXPECT_EQ(error.line(), file.line);
        EXPECT_EQ(error.reason(), file.reason);
        EXPECT_EQ(std::string(error.what()),
                  "line " + std::to_string(file.line) + ": " + file.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenRecordFile, testing::ValuesIn(kBrokenFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Raw content holds no records, so the decoder throws std::invalid_argument rather than
// RecordError, even for bytes that form a valid Intel HEX end record.
TEST(RecordDecoder, RefusesRawContent) {
    EXPECT_THROW(files::DecodeRecordImage(TextBytes(":00000001FF\n"), ImageFormat::Raw),
                 std::invalid_argument);
}
