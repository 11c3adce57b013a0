#pragma once

#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"
#include "image/HexText.h"
#include "support/Recorder.h"
#include "support/ScriptedLink.h"
#include "support/TempFolder.h"

#include <string>
#include <vector>

namespace testing_support {

// The device commands wired to a recorder and a scripted line, with a real
// working image in a temporary folder.
struct DeviceFixture {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window{log};
    ScriptedLink link{log};
    image::WorkImage work{folder / "polo.tmp"};
    device::DeviceCommands commands{link, link, work, window, window};

    DeviceFixture() {
        work.create();
        log.clear();
    }

    std::vector<std::uint8_t> image() { return ReadFile(folder / "polo.tmp"); }
};

inline std::string Send(std::uint8_t byte) {
    return "send " + image::HexByte(byte);
}

inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace testing_support
