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
    EXPECT_EQ(told, "Cannot open " + fifo.string() + ": it is not a regular file (a FIFO)");
}
