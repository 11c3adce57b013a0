#include "device/DeviceCommands.h"

#include "device/BootLoaderImage.h"
#include "device/FastLoader.h"
#include "image/HexText.h"

#include <algorithm>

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
    : link_(link), line_(link, clock), interrupted_(interrupted), view_(view),
      messages_(messages) {}

Received DeviceCommands::ReceiveByte() {
    return line_.receive(kReceiveTimeout);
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

bool DeviceCommands::confirmOtherUnit(const char* title) {
    if (otherNotesAnswered_) {
        return true;
    }
    const auto others = interrupted_.others(link_.port().device);
    if (others.empty()) {
        return true;
    }
    std::string text;
    for (const InterruptedWrite& note : others) {
        text += DescribeOtherInterruptedWrite(note) + "\n";
    }
    text += "\nIs the unit on " + Printable(link_.port().describe()) +
            " a different unit? If it is that same unit, on an adapter plugged in again, press "
            "Cancel: nothing is sent. Reset it into its bootstrap, then boot it on this port, "
            "which forgets the note. OK goes on with this unit.";
    return messages_.show(text, seams::MsgStyle::OkCancel, title) == seams::MsgAnswer::Ok;
}

bool DeviceCommands::refuseWhileUnfinished(const char* title) {
    const auto note = standingNote();
    if (!note) {
        return !confirmOtherUnit(title);
    }
    messages_.show(DescribeInterruptedWrite(*note, link_.port().describe()) +
                       " Nothing was sent. Reset the unit into its bootstrap and boot it again.",
                   seams::MsgStyle::Critical, title);
    return true;
}

std::string DeviceCommands::noAnswerText(const char* command, Received::Status why) {
    if (why != Received::Status::LineFailed) {
        return kNoAnswer;
    }
    return std::string(kNoAnswer) + "\nThe serial adapter behind " +
           Printable(link_.port().describe()) + " went away during the " + command +
           " (unplugged, or its cable pulled), or its line hung up: no byte can come from it. "
           "Plug it in again; the unit may be waiting for the rest of an exchange, so reset it "
           "into its bootstrap, then BOOT it.";
}

Outcome DeviceCommands::endWithoutAnswer(const char* title, Received::Status why) {
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show(noAnswerText(title, why), seams::MsgStyle::Critical, title);
    view_.setStatusText(kNoAnswer);
    return FromMissingByte(why);
}

Outcome DeviceCommands::endWithExtraBytes(const char* title) {
    // The loader itself is still in step, so Read and Write stay available
    // for another try; what is still on its way (the rest of an answer) is
    // let go by first, so that the next Read starts on a quiet line. A line
    // that never falls quiet is given up after one receive time-out.
    line_.drain(quietAfterBurst_);
    link_.close();
    view_.setProgressValue(0);
    messages_.show(kExtraBytes, seams::MsgStyle::Critical, title);
    view_.setStatusText(kExtraBytesStatus);
    return Outcome::ExtraBytes;
}

Outcome DeviceCommands::endOutOfStep(int offset) {
    // The echoes no longer belong to the bytes sent: the unit may be a byte
    // behind or ahead, so nothing more goes out. It may still be waiting for
    // data, which is what the note of this write says until it is reset.
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show(std::string("The line carried more bytes than the unit sends: noise on the "
                               "line, or a late answer. The echoes no longer matched the cells "
                               "sent, so the write stopped at cell $") +
                       image::CellAddress(offset) +
                       " and sent nothing more. The unit may still be waiting for data: reset "
                       "it into its bootstrap, boot it again, read it and write again.",
                   seams::MsgStyle::Critical, kWriteTitle);
    view_.setStatusText("Write stopped: extra bytes on the line");
    return Outcome::ExtraBytes;
}

std::optional<DeviceImage> DeviceCommands::receiveImage(const char* title, Outcome& failure) {
    // Whatever reached the line before "R" (the end of an earlier transfer)
    // is not part of the answer.
    link_.discardInput();
    link_.Output(kReadCommand);
    DeviceImage received{};
    std::chrono::microseconds longestGap{0};
    std::optional<Clock::time_point> previous;
    for (int i = 1; i <= kImageBytes; ++i) {
        const Received byte = ReceiveByte();
        if (byte.TimedOut()) {
            failure = endWithoutAnswer(title, byte.status);
            return std::nullopt;
        }
        const auto now = line_.now();
        if (previous) {
            longestGap = std::max(
                longestGap, std::chrono::duration_cast<std::chrono::microseconds>(now - *previous));
        }
        previous = now;
        received[static_cast<std::size_t>(i - 1)] = byte.value;
        view_.setProgressValue(i);
    }
    // The unit sends its 256 bytes back to back; a USB adapter hands them
    // over in batches on its latency timer, which shows as the longest gap
    // between them. A byte more would come within that gap and a character:
    // some byte of the 256 was then not the unit's, every later one is
    // shifted, and none can be trusted.
    quietAfterBurst_ = std::max(kQuietAfterRead, longestGap + kCharacterTime);
    if (!line_.staysQuiet(quietAfterBurst_)) {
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
    // Whatever waits on the line now would pass for the first echo.
    link_.discardInput();
    link_.Output(kWriteCommand);
    std::chrono::microseconds slowestMatched{0};
    for (int i = 1; i <= kImageBytes; ++i) {
        const std::uint8_t sent = bytes[static_cast<std::size_t>(i - 1)];
        const auto sentAt = line_.now();
        link_.Output(sent);
        const Received echo = ReceiveByte();
        if (echo.TimedOut()) {
            return endWithoutAnswer(kWriteTitle, echo.status);
        }
        // The unit takes the next byte only after this echo: an echo sooner
        // than a cell can be programmed, or a second byte behind it, is not
        // this cell's, and one more byte sent could overrun the unit.
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(line_.now() - sentAt);
        if (took < kMinimumCellTime || line_.waiting() > 0) {
            return endOutOfStep(i - 1);
        }
        if (echo.value == sent) {
            slowestMatched = std::max(slowestMatched, took);
        } else if (!line_.staysQuiet(EchoSettle(slowestMatched))) {
            // A differing echo is a cell that did not take the byte, unless
            // the cell's own echo is still on its way.
            return endOutOfStep(i - 1);
        } else {
            bad.push_back(i - 1);
        }
        interrupted_.confirmed(i - 1);
        view_.setProgressValue(i);
    }
    // An echo still to come after the last one means the unit is behind the
    // PC, and may still be waiting for a byte it lost.
    if (!line_.staysQuiet(EchoSettle(slowestMatched))) {
        return endOutOfStep(kImageBytes - 1);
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
    } else if (!confirmOtherUnit(kBootTitle)) {
        return Outcome::Unfinished;
    }
    if (!openPort(kBootTitle)) {
        view_.setStatusText("");
        view_.SetDeviceCommandsEnabled(false);
        return Outcome::PortFailed;
    }
    // Whatever ran on the unit before, it is not known once the upload
    // starts; only the ready byte says which loader runs.
    booted_->remember(link_.port().device, std::nullopt);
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
        messages_.show(noAnswerText(kBootTitle, answer.status), seams::MsgStyle::Critical,
                       kNoTitle);
        view_.SetDeviceCommandsEnabled(false);
        return answer.TimedOut() ? FromMissingByte(answer.status) : Outcome::WrongAnswer;
    }
    booted_->remember(link_.port().device, loader);
    messages_.show("MCU is ready", seams::MsgStyle::Information, kNoTitle);
    view_.setStatusText("MCU ready");
    view_.SetDeviceCommandsEnabled(true);
    return Outcome::Done;
}

Loader DeviceCommands::bootedLoader() {
    return booted_->find(link_.port().device).value_or(Loader::Standard);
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
    // Every echo is in and the line has fallen quiet: the unit is back in its
    // command loop, so the note goes before the report is shown.
    forgetWrite(kWriteTitle);
    view_.ReportWrite({bad});
    view_.setStatusText("");
    return Outcome::Done;
}

} // namespace device
