/*
 * Tests of ReadImageFile: it reports a file's format, its image bytes and the length of the file
 * on disk, or throws FileError as "Cannot open PATH: reason". The cases settle when content counts
 * as Intel HEX or S-records and when it counts as raw. A raw file gives at most its first 256
 * bytes and is not padded, while records give a 256-byte image with 0xFF wherever no record wrote.
 * kTextImageLimit bounds text files only.
 */
#include "RecordText.h"
#include "files/ImageFiles.h"
#include "image/FileError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

using files::ImageFormat;
using testing_support::DataFile;
using testing_support::Over;
using testing_support::Ramp;
using testing_support::TempFolder;
using testing_support::TextBytes;

namespace {

// The input is padded to 256 bytes with 0xFF, so {0x12, 0x34, 0x56} becomes those three bytes
// followed by 253 bytes of 0xFF. An input longer than 256 bytes would be cut.
std::vector<std::uint8_t> Erased(std::vector<std::uint8_t> start) {
    start.resize(256, 0xFF);
    return start;
}

// Text that begins as a complete record file and goes on with blank lines
// past the limit.
std::vector<std::uint8_t> RecordsThenBlankLines(std::size_t length) {
    // resize pads with newlines, so the file stays valid records followed by blank lines. length
    // must be at least the length of the records, or resize would cut into them.
    auto bytes = TextBytes(":0300000012345661\n:00000001FF\n");
    bytes.resize(length, '\n');
    return bytes;
}

struct Readable {
    const char* name;
    std::vector<std::uint8_t> content;
    ImageFormat format;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const Readable& c, std::ostream* out) {
    *out << c.name;
}

// Ten bytes over the limit, for the cases that must fall on the far side of it.
const std::size_t kPastTheLimit = files::kTextImageLimit + 10;

} // namespace

class ReadableImageFile : public testing::TestWithParam<Readable> {};

TEST_P(ReadableImageFile, GivesItsBytesFormatAndLength) {
    const auto& c = GetParam();
    TempFolder folder;
    testing_support::WriteFile(folder / "image", c.content);
    const auto file = files::ReadImageFile(folder / "image");
    EXPECT_EQ(file.format, c.format);
    EXPECT_EQ(file.bytes, c.bytes);
    // length is the size of the file, not of bytes: RawLong reports 1000 while giving 256 bytes.
    EXPECT_EQ(file.length, c.content.size());
}

// The raw cases show no padding (RawShort stays 100 bytes), and RawEmpty gives no bytes at all. A
// file exactly at the text limit is still read as records.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadableImageFile,
    testing::Values(
        Readable{"RawEmpty", {}, ImageFormat::Raw, {}},
        Readable{"RawShort", Ramp(100), ImageFormat::Raw, Ramp(100)},
        Readable{"RawImage", Ramp(256), ImageFormat::Raw, Ramp(256)},
        Readable{"RawLong", Ramp(1000), ImageFormat::Raw, Ramp(256)},
        // A raw file of any length is still an image; the limit is for text.
        Readable{"RawPastTheTextLimit", Ramp(kPastTheLimit), ImageFormat::Raw, Ramp(256)},
        Readable{"RawPastTheTextLimitStartingWithAColon", Ramp(kPastTheLimit, ':'),
                 ImageFormat::Raw, Ramp(256, ':')},
        Readable{"Raw256StartingWithAColon", TextBytes(":" + std::string(255, 'x')),
                 ImageFormat::Raw, TextBytes(":" + std::string(255, 'x'))},
        Readable{"IntelHex", DataFile("ramp.hex"), ImageFormat::IntelHex, Ramp(256)},
        Readable{"IntelHexOfThreeBytesByOffset", TextBytes(":0300000012345661\n:00000001FF\n"),
                 ImageFormat::IntelHex, Erased({0x12, 0x34, 0x56})},
        Readable{"IntelHexAtTheTextLimit", RecordsThenBlankLines(files::kTextImageLimit),
                 ImageFormat::IntelHex, Erased({0x12, 0x34, 0x56})},
        Readable{"SRecordsOf256Bytes", DataFile("ramp-256-bytes.s19"), ImageFormat::SRecords,
                 Erased(Ramp(0x5F))}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
struct Refused {
    const char* name;
    std::vector<std::uint8_t> content;
    // Only the part after the prefix is kept here; the test adds "Cannot open " and the path
    // itself.
    std::string reason; // after "Cannot open FILE: "
};

void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class RefusedImageFile : public testing::TestWithParam<Refused> {};

TEST_P(RefusedImageFile, NamesTheFileAndTheReason) {
    const auto& c = GetParam();
    TempFolder folder;
    const auto path = folder / "image";
    testing_support::WriteFile(path, c.content);
    try {
        files::ReadImageFile(path);
        ADD_FAILURE() << "read without complaint";
    } catch (const image::FileError& error) {
        // The whole message is compared, so any change to its wording or to the line numbers it
        // gives breaks the case.
        EXPECT_EQ(std::string(error.what()), "Cannot open " + path.string() + ": " + c.reason);
    }
}

// The 256-byte record files show that being as long as a raw image does not make a file raw: once
// its lines read as records, damage is refused. Intel text past the limit is refused with its
// size, while raw data of that size is accepted above.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedImageFile,
    testing::Values(Refused{"IntelBadChecksum",
                            TextBytes(":030400001234565D\n:0304030012345659\n:00000001FF\n"),
                            "line 2: bad checksum (the record says $59, its bytes give $5A)"},
                    Refused{"SRecordsWithoutAnEnd", TextBytes("S106040012345659\r\n\r\n"),
                            "line 1: the file ends without an end record"},
                    // Every line a record, so not raw despite its length, and then refused
                    // for what the records say.
                    Refused{"IntelOf256BytesOverlapping", DataFile("overlap-256-bytes.hex"),
                            "line 6: data at $0440 is $99, but line 5 put $40 there"},
                    // A raw image's length is no reason to take damaged records as raw.
                    Refused{"IntelOf256BytesWithABadChecksum",
                            Over(DataFile("ramp-256-bytes.hex"), 42, "5"),
                            "line 1: bad checksum (the record says $75, its bytes give $74)"},
                    Refused{"IntelOf256BytesWithATextTail",
                            Over(DataFile("ramp-256-bytes.hex"), 244, "Checked: ok\n"),
                            "line 7: not an Intel HEX record (it does not start with ':')"},
                    Refused{"SRecordsOf256BytesWithATextTail",
                            Over(DataFile("ramp-256-bytes.s19"), 245, "checked ok\n"),
                            "line 6: not an S-record (it does not start with 'S')"},
                    Refused{"IntelAfterAComment",
                            TextBytes("; unit 0417\n:0300000012345661\n:00000001FF\n"),
                            "line 1: not an Intel HEX record (it does not start with ':')"},
                    Refused{"IntelPastTheTextLimit", RecordsThenBlankLines(kPastTheLimit),
                            "it begins as Intel HEX but is " + std::to_string(kPastTheLimit) +
                                " bytes long; a text image is at most 1 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });
