/*
 * Tests the loading of an image file named on the command line. A 256-byte raw file is taken as it
 * is, and Intel HEX or S-record text is expanded into a full 256-byte image. A refused file raises
 * image::FileError, whose message names what could not be done, the path and the reason. Each case
 * below writes its content to a temporary file, then expects either the image or that exact
 * message.
 */
#include "cli/ImageArgument.h"

#include "image/FileError.h"
#include "support/InChild.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;

// A FIFO with no writer would hold a script in open() for good, so the load
// runs in a child that an alarm ends should it block.
TEST(ImageArgument, AFifoIsRefusedAtOnce) {
    TempFolder folder;
    const auto fifo = folder / "image.bin";
    MakeFifo(fifo);
    const std::string told = InChild([&] {
        try {
            cli::LoadImageArgument(fifo);
            return std::string("loaded");
        } catch (const image::FileError& error) {
            return std::string(error.what());
        }
    });
    // A FIFO is refused before it is opened for reading, so the child returns the error instead of
    // blocking.
    EXPECT_EQ(told, "Cannot open " + fifo.string() + ": it is not a regular file (a FIFO)");
}

namespace {
std::vector<std::uint8_t> Text(const std::string& text) {
    return {text.begin(), text.end()};
}

// One file case: its content, the image expected from it, and the action and reason expected in
// the error for a refused file.
struct Argument {
    const char* name;
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> image; // empty: refused
    std::string action;              // what could not be done with the file
    std::string reason;
};

void PrintTo(const Argument& c, std::ostream* out) {
    *out << c.name;
}

// The two record cases set only offsets 0 to 2, to 12 34 56. The loader leaves the other 253 cells
// at 0xFF.
std::vector<std::uint8_t> ThreeBytesThenErased() {
    std::vector<std::uint8_t> image(256, 0xFF);
    image[0] = 0x12;
    image[1] = 0x34;
    image[2] = 0x56;
    return image;
}
} // namespace

class ImageArgumentOfFormat : public testing::TestWithParam<Argument> {};

// A loaded image must come with an empty reason, and a thrown error with an empty expected image,
// so each case can pass only on the path its fields choose.
TEST_P(ImageArgumentOfFormat, GivesTheImageOrNamesTheFault) {
    const auto& c = GetParam();
    TempFolder folder;
    const auto path = folder / "unit";
    WriteFile(path, c.content);
    try {
        EXPECT_EQ(cli::LoadImageArgument(path), c.image);
        EXPECT_TRUE(c.reason.empty()) << "loaded without complaint";
    } catch (const image::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot " + c.action + " " + path.string() + ": " + c.reason);
        EXPECT_TRUE(c.image.empty()) << "refused";
    }
}

// Each case is named by its Argument's name. A 256-byte file that starts with ':' is still taken
// as raw. A bad checksum fails at "open", while a wrong length fails at "use".
INSTANTIATE_TEST_SUITE_P(
    Files, ImageArgumentOfFormat,
    testing::Values(Argument{"Raw", Ramp(256), Ramp(256), "", ""},
                    // A record file need not be 256 bytes long: it describes all 256.
                    Argument{"IntelHexOfThreeBytes", Text(":0300000012345661\n:00000001FF\n"),
                             ThreeBytesThenErased(), "", ""},
                    Argument{"SRecordsOfThreeBytes", Text("S106040012345659\r\nS9030000FC\r\n"),
                             ThreeBytesThenErased(), "", ""},
                    Argument{"RawStartingWithAColon", Text(":" + std::string(255, 'A')),
                             Text(":" + std::string(255, 'A')), "", ""},
                    Argument{"IntelHexBadChecksum",
                             Text(":0300000012345662\n:00000001FF\n"),
                             {},
                             "open",
                             "line 1: bad checksum (the record says $62, its bytes give $61)"},
                    Argument{"RawShort",
                             Ramp(255),
                             {},
                             "use",
                             "it is 255 bytes long; an image is exactly 256 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });
