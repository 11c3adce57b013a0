#include "device/DeviceCommands.h"

#include "device/BootLoaderImage.h"
#include "image/FileError.h"
#include "image/HexText.h"

#include <array>

namespace device {

namespace {
constexpr int kImageSize = static_cast<int>(image::WorkImage::kSize);
constexpr const char* kBootTitle = "Boot";
constexpr const char* kReadTitle = "Read";
constexpr const char* kWriteTitle = "Write";
constexpr const char* kNoTitle = ""; // the box carries the application title
} // namespace

DeviceCommands::DeviceCommands(SerialLink& link, Clock& clock, image::WorkImage& work,
                               seams::CommandView& view, seams::MessageBox& messages)
    : link_(link), clock_(clock), work_(work), view_(view), messages_(messages) {}

std::uint8_t DeviceCommands::ReceiveByte() {
    const auto start = clock_.now();
    const auto deadline = start + kReceiveTimeout;
    for (;;) {
        if (link_.InBufferCount() >= 1) {
            return link_.Input();
        }
        if (link_.lineFailed()) {
            break;
        }
        const auto now = clock_.now();
        const long long emptyPolls = (now - start) / kPollInterval + 1;
        if (emptyPolls > kPollLimit) {
            break;
        }
        link_.waitForData(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now));
    }
    TimedOut = 1;
    return 0;
}

bool DeviceCommands::openPort(const char* title) {
    std::string reason;
    if (link_.open(reason)) {
        return true;
    }
    link_.close();
    view_.setProgressValue(0);
    messages_.show("Cannot open " + link_.describe() + ": " + reason, seams::MsgStyle::Critical,
                   title);
    return false;
}

void DeviceCommands::endWithoutAnswer(const char* title) {
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show(kNoAnswer, seams::MsgStyle::Critical, title);
    view_.setStatusText(kNoAnswer);
}

Outcome DeviceCommands::Boot() {
    if (!openPort(kBootTitle)) {
        view_.SetDeviceCommandsEnabled(false);
        return Outcome::PortFailed;
    }
    view_.setProgressMax(static_cast<int>(BootLoaderImage.size()));
    view_.setStatusText("Booting...");
    for (std::size_t i = 1; i <= BootLoaderImage.size(); ++i) {
        view_.setProgressValue(static_cast<int>(i));
        link_.Output(BootLoaderImage[i - 1]);
    }
    view_.setProgressValue(0);
    view_.setStatusText("Waiting for answer...");
    const std::uint8_t answer = ReceiveByte();
    link_.close();
    if (answer != kReadyByte) {
        view_.setStatusText("");
        messages_.show(kNoAnswer, seams::MsgStyle::Critical, kNoTitle);
        view_.SetDeviceCommandsEnabled(false);
        return Outcome::NoAnswer;
    }
    messages_.show("MCU is ready", seams::MsgStyle::Information, kNoTitle);
    view_.setStatusText("MCU ready");
    view_.SetDeviceCommandsEnabled(true);
    return Outcome::Done;
}

Outcome DeviceCommands::Read() {
    TimedOut = 0;
    view_.setStatusText("Reading...");
    if (!openPort(kReadTitle)) {
        view_.setStatusText("");
        return Outcome::PortFailed;
    }
    view_.setProgressMax(kImageSize);
    view_.setProgressValue(0);
    link_.Output(kReadCommand);
    std::array<std::uint8_t, image::WorkImage::kSize> received{};
    for (int i = 1; i <= kImageSize; ++i) {
        const std::uint8_t byte = ReceiveByte();
        if (TimedOut == 1) {
            endWithoutAnswer(kReadTitle);
            return Outcome::NoAnswer;
        }
        received[static_cast<std::size_t>(i - 1)] = byte;
        view_.setProgressValue(i);
    }
    std::string storeError;
    try {
        work_.positionStart();
        work_.writeBlock(received);
        view_.ShowImage();
    } catch (const image::FileError& error) {
        storeError = error.what();
    }
    link_.close();
    view_.setProgressValue(0);
    if (!storeError.empty()) {
        messages_.show(storeError, seams::MsgStyle::Critical, kReadTitle);
        view_.setStatusText("");
        return Outcome::ImageFailed;
    }
    messages_.show("Reading is finished", seams::MsgStyle::Information, kReadTitle);
    view_.setStatusText("");
    return Outcome::Done;
}

Outcome DeviceCommands::Write() {
    if (messages_.show("Are you sure?", seams::MsgStyle::OkCancel, kWriteTitle) ==
        seams::MsgAnswer::Cancel) {
        return Outcome::Cancelled;
    }
    writeErrors_.clear();
    view_.setStatusText("Writing...");
    // The image is taken before anything goes to the device, so a working file
    // that cannot be read stops the command with the device untouched. Offsets
    // a short image lacks (the editor may leave it so) are sent as 0xFF.
    std::vector<std::uint8_t> bytes;
    try {
        work_.positionStart();
        bytes = work_.readBlock(image::WorkImage::kSize);
    } catch (const image::FileError& error) {
        messages_.show(error.what(), seams::MsgStyle::Critical, kWriteTitle);
        view_.setStatusText("");
        return Outcome::ImageFailed;
    }
    bytes.resize(image::WorkImage::kSize, image::WorkImage::kFill);

    if (!openPort(kWriteTitle)) {
        view_.setStatusText("");
        return Outcome::PortFailed;
    }
    TimedOut = 0;
    view_.setProgressMax(kImageSize);
    view_.setProgressValue(0);
    link_.Output(kWriteCommand);
    std::vector<int> errors;
    for (int i = 1; i <= kImageSize; ++i) {
        const std::uint8_t sent = bytes[static_cast<std::size_t>(i - 1)];
        link_.Output(sent);
        const std::uint8_t echo = ReceiveByte();
        if (TimedOut == 1) {
            endWithoutAnswer(kWriteTitle);
            return Outcome::NoAnswer;
        }
        if (echo != sent) {
            errors.push_back(i - 1);
        }
        view_.setProgressValue(i);
    }
    link_.close();
    writeErrors_ = errors;
    messages_.show(WriteReport(errors), seams::MsgStyle::Ok, kNoTitle);
    view_.setStatusText("");
    return Outcome::Done;
}

std::string WriteReport(const std::vector<int>& badOffsets) {
    std::string text =
        "Writing is finished. Number of errors=" + std::to_string(badOffsets.size()) + "\r\n";
    for (int offset : badOffsets) {
        text += image::HexByte(static_cast<std::uint8_t>(offset)) + " ";
    }
    return text;
}

} // namespace device
