#pragma once

#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"
#include "device/InterruptedWriteFolder.h"
#include "image/HexText.h"
#include "image/WorkImage.h"
#include "support/Recorder.h"
#include "support/ScriptedLink.h"
#include "support/TempFolder.h"

#include <string>
#include <vector>

namespace testing_support {

// The device commands wired to a recorder and a scripted line, with the
// interrupted-write notes and the working image in a temporary folder.
struct DeviceFixture {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window{log};
    ScriptedLink link{log};
    device::InterruptedWriteFolder interrupted{folder / "interrupted"};
    image::WorkImage work{folder / "polo.tmp"};
    device::DeviceCommands commands{link, link, interrupted, window, window,
                                    device::CommandPlaces{&work, {}}};

    DeviceFixture() { work.create(); }
};

inline std::string Send(std::uint8_t byte) {
    return "send " + image::HexByte(byte);
}

inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The bytes as a device image; a shorter list is completed with 0xFF.
inline device::DeviceImage AsImage(const std::vector<std::uint8_t>& bytes) {
    device::DeviceImage image;
    image.fill(0xFF);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    return image;
}

} // namespace testing_support
