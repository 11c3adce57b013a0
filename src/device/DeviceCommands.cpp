#include "device/DeviceCommands.h"

#include "device/BootLoaderImage.h"
#include "device/FastLoader.h"

namespace device {

namespace {
constexpr const char* kBootTitle = "Boot";
constexpr const char* kReadTitle = "Read";
constexpr const char* kNoTitle = ""; // the box carries the application title
constexpr const char* kExtraBytesStatus = "Read failed: extra bytes on the line";

Outcome FromMissingByte(Received::Status why) {
    return why == Received::Status::LineFailed ? Outcome::LineFailed : Outcome::Silent;
}
} // namespace

bool IsNoAnswer(Outcome outcome) {
    return outcome == Outcome::Silent || outcome == Outcome::WrongAnswer ||
           outcome == Outcome::LineFailed;
}

DeviceCommands::DeviceCommands(SerialLink& link, Clock& clock, InterruptedWrites& interrupted,
                               seams::CommandView& view, seams::MessageBox& messages)
    : link_(link), clock_(clock), interrupted_(interrupted), view_(view), messages_(messages) {}

Received DeviceCommands::ReceiveByte() {
    return receiveWithin(kReceiveTimeout);
}

Received DeviceCommands::receiveWithin(std::chrono::microseconds patience) {
    const auto start = clock_.now();
    const auto deadline = start + patience;
    const long long pollLimit = patience / kPollInterval;
    for (;;) {
        if (link_.InBufferCount() >= 1) {
            return {Received::Status::Byte, link_.Input()};
        }
        if (link_.lineFailed()) {
            return {Received::Status::LineFailed, 0};
        }
        const auto now = clock_.now();
        const long long emptyPolls = (now - start) / kPollInterval + 1;
        if (emptyPolls > pollLimit) {
            return {Received::Status::TimedOut, 0};
        }
        link_.waitForData(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now));
    }
}

bool DeviceCommands::openPort(const char* title) {
    std::string reason;
    if (link_.open(reason)) {
        return true;
    }
    link_.close();
    view_.setProgressValue(0);
    messages_.show("Cannot open " + link_.port().describe() + ": " + reason,
                   seams::MsgStyle::Critical, title);
    return false;
}

std::optional<InterruptedWrite> DeviceCommands::standingNote() {
    auto note = interrupted_.find(link_.port().device);
    // A program that has the port open now may be writing to it: its note is
    // of a write under way, not of one cut short, and the port's own lock
    // refuses this command as busy.
    if (note && link_.inUseElsewhere()) {
        return std::nullopt;
    }
    return note;
}

bool DeviceCommands::refuseWhileUnfinished(const char* title) {
    const auto note = standingNote();
    if (!note) {
        return false;
    }
    messages_.show(DescribeInterruptedWrite(*note, link_.port().describe()) +
                       " Nothing was sent. Reset the unit into its bootstrap and boot it again.",
                   seams::MsgStyle::Critical, title);
    return true;
}

Outcome DeviceCommands::endWithoutAnswer(const char* title, Received::Status why) {
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show(kNoAnswer, seams::MsgStyle::Critical, title);
    view_.setStatusText(kNoAnswer);
    return FromMissingByte(why);
}

bool DeviceCommands::lineStaysQuiet() {
    const auto deadline = clock_.now() + kQuietAfterRead;
    for (;;) {
        if (link_.InBufferCount() > 0) {
            return false;
        }
        const auto now = clock_.now();
        if (link_.lineFailed() || now >= deadline) {
            return true;
        }
        link_.waitForData(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now));
    }
}

void DeviceCommands::drainLine() {
    const auto giveUp = clock_.now() + kReceiveTimeout;
    while (!lineStaysQuiet() && clock_.now() < giveUp) {
        link_.discardInput();
    }
}

Outcome DeviceCommands::endWithExtraBytes(const char* title) {
    // The loader itself is still in step, so Read and Write stay available
    // for another try; what is still on its way (the rest of an answer) is
    // let go by first, so that the next Read starts on a quiet line. A line
    // that never falls quiet is given up after one receive time-out.
    drainLine();
    link_.close();
    view_.setProgressValue(0);
    messages_.show(kExtraBytes, seams::MsgStyle::Critical, title);
    view_.setStatusText(kExtraBytesStatus);
    return Outcome::ExtraBytes;
}

std::optional<DeviceImage> DeviceCommands::receiveImage(const char* title, Outcome& failure) {
    // Whatever reached the line before "R" (the end of an earlier transfer)
    // is not part of the answer.
    link_.discardInput();
    link_.Output(kReadCommand);
    DeviceImage received{};
    for (int i = 1; i <= kImageBytes; ++i) {
        const Received byte = ReceiveByte();
        if (byte.TimedOut()) {
            failure = endWithoutAnswer(title, byte.status);
            return std::nullopt;
        }
        received[static_cast<std::size_t>(i - 1)] = byte.value;
        view_.setProgressValue(i);
    }
    // A byte too many means some byte of the 256 was not the unit's: every
    // later one is shifted, so none can be trusted.
    if (!lineStaysQuiet()) {
        failure = endWithExtraBytes(title);
        return std::nullopt;
    }
    return received;
}

bool DeviceCommands::noteWrite(const char* title) {
    // Noted before anything that programs goes out, so that a write cut
    // short at any point, the program killed included, leaves its note.
    std::string reason;
    if (interrupted_.begin(link_.port().device, reason)) {
        return true;
    }
    link_.close();
    view_.setProgressValue(0);
    messages_.show(reason + "\nA write is noted before it starts, so that one cut short "
                            "is never followed by bytes the unit would program. Nothing "
                            "was sent.",
                   seams::MsgStyle::Critical, title);
    view_.setStatusText("");
    return false;
}

void DeviceCommands::forgetWrite(const char* title) {
    if (std::string reason; !interrupted_.finished(reason)) {
        messages_.show(reason + "\nThe write itself finished. Until that note is gone, the "
                                "unit counts as half-written; remove the file by hand.",
                       seams::MsgStyle::Critical, title);
    }
}

Outcome DeviceCommands::writeExchange(const DeviceImage& bytes, std::vector<int>& bad) {
    view_.setProgressMax(kImageBytes);
    view_.setProgressValue(0);
    link_.Output(kWriteCommand);
    for (int i = 1; i <= kImageBytes; ++i) {
        const std::uint8_t sent = bytes[static_cast<std::size_t>(i - 1)];
        link_.Output(sent);
        const Received echo = ReceiveByte();
        if (echo.TimedOut()) {
            return endWithoutAnswer(kWriteTitle, echo.status);
        }
        interrupted_.confirmed(i - 1);
        if (echo.value != sent) {
            bad.push_back(i - 1);
        }
        view_.setProgressValue(i);
    }
    return Outcome::Done;
}

Outcome DeviceCommands::Boot(Loader loader) {
    if (const auto note = standingNote()) {
        const std::string question =
            DescribeInterruptedWrite(*note, link_.port().describe()) +
            "\n\nReset the unit into its bootstrap first: power it off, then on in bootstrap "
            "mode. Press OK once it has been reset; Cancel sends nothing.";
        if (messages_.show(question, seams::MsgStyle::OkCancel, kBootTitle) ==
            seams::MsgAnswer::Cancel) {
            return Outcome::Cancelled;
        }
        std::string reason;
        if (!interrupted_.clear(link_.port().device, reason)) {
            messages_.show(reason + "\nNothing was sent.", seams::MsgStyle::Critical, kBootTitle);
            return Outcome::Unfinished;
        }
    }
    if (!openPort(kBootTitle)) {
        view_.setStatusText("");
        view_.SetDeviceCommandsEnabled(false);
        return Outcome::PortFailed;
    }
    const auto& table = loader == Loader::Fast ? FastLoaderImage : BootLoaderImage;
    view_.setProgressMax(static_cast<int>(table.size()));
    view_.setStatusText("Booting...");
    for (std::size_t i = 1; i <= table.size(); ++i) {
        view_.setProgressValue(static_cast<int>(i));
        link_.Output(table[i - 1]);
    }
    view_.setProgressValue(0);
    view_.setStatusText("Waiting for answer...");
    const Received answer = ReceiveByte();
    link_.close();
    if (answer.TimedOut() || answer.value != kReadyByte) {
        view_.setStatusText("");
        messages_.show(kNoAnswer, seams::MsgStyle::Critical, kNoTitle);
        view_.SetDeviceCommandsEnabled(false);
        return answer.TimedOut() ? FromMissingByte(answer.status) : Outcome::WrongAnswer;
    }
    messages_.show("MCU is ready", seams::MsgStyle::Information, kNoTitle);
    view_.setStatusText("MCU ready");
    view_.SetDeviceCommandsEnabled(true);
    return Outcome::Done;
}

ReadResult DeviceCommands::Read() {
    if (refuseWhileUnfinished(kReadTitle)) {
        return {Outcome::Unfinished, std::nullopt};
    }
    view_.setStatusText("Reading...");
    if (!openPort(kReadTitle)) {
        view_.setStatusText("");
        return {Outcome::PortFailed, std::nullopt};
    }
    view_.setProgressMax(kImageBytes);
    view_.setProgressValue(0);
    Outcome failure = Outcome::Done;
    const auto received = receiveImage(kReadTitle, failure);
    if (!received) {
        return {failure, std::nullopt};
    }
    const auto refused = view_.ShowDeviceImage(*received);
    link_.close();
    view_.setProgressValue(0);
    if (refused) {
        messages_.show(*refused, seams::MsgStyle::Critical, kReadTitle);
        view_.setStatusText("");
        return {Outcome::ImageRefused, received};
    }
    messages_.show("Reading is finished", seams::MsgStyle::Information, kReadTitle);
    view_.setStatusText("");
    return {Outcome::Done, received};
}

WriteResult DeviceCommands::Write(const DeviceImage& bytes) {
    if (refuseWhileUnfinished(kWriteTitle)) {
        return {Outcome::Unfinished, {}};
    }
    if (messages_.show("Are you sure?", seams::MsgStyle::OkCancel, kWriteTitle) ==
        seams::MsgAnswer::Cancel) {
        return {Outcome::Cancelled, {}};
    }
    std::vector<int> bad;
    const Outcome outcome = fullWrite(bytes, bad);
    return {outcome, outcome == Outcome::Done ? bad : std::vector<int>{}};
}

Outcome DeviceCommands::fullWrite(const DeviceImage& bytes, std::vector<int>& bad) {
    view_.setStatusText("Writing...");
    if (!openPort(kWriteTitle)) {
        view_.setStatusText("");
        return Outcome::PortFailed;
    }
    if (!noteWrite(kWriteTitle)) {
        return Outcome::NotRecorded;
    }
    if (const Outcome outcome = writeExchange(bytes, bad); outcome != Outcome::Done) {
        return outcome;
    }
    link_.close();
    view_.ReportWrite(bad);
    forgetWrite(kWriteTitle);
    view_.setStatusText("");
    return Outcome::Done;
}

} // namespace device
