#include "cli/Session.h"

#include "cli/Compare.h"
#include "cli/ImageArgument.h"
#include "files/ImageFiles.h"
#include "files/OpenImage.h"
#include "files/ReadBackup.h"
#include "image/FileError.h"
#include "image/HexText.h"

#include <algorithm>

namespace cli {

namespace {
bool TakesInput(Verb verb) {
    return verb == Verb::Write || verb == Verb::Verify || verb == Verb::Diff;
}

std::string CountOfBytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string OffsetList(const std::vector<int>& offsets) {
    std::string list;
    for (int offset : offsets) {
        list += (list.empty() ? "" : " ") + image::HexByte(static_cast<std::uint8_t>(offset));
    }
    return list;
}
} // namespace

Session::Session(const Arguments& arguments, device::SerialLink& link, device::Clock& clock,
                 Terminal terminal, SessionPlaces places, std::string program)
    : arguments_(arguments), link_(link),
      console_(terminal.out, terminal.err, terminal.errIsTerminal), view_(console_),
      messages_(console_, std::move(program), {terminal.in, terminal.inIsTerminal, arguments.yes}),
      work_(places.workFile), commands_(link, clock, work_, view_, messages_),
      backupFolder_(std::move(places.backupFolder)), interactive_(terminal.inIsTerminal) {}

ExitStatus Session::run() {
    const auto& steps = arguments_.steps;
    const bool writes = std::any_of(steps.begin(), steps.end(),
                                    [](const Step& step) { return step.verb == Verb::Write; });
    if (writes && !arguments_.yes && !interactive_) {
        messages_.error("write asks \"Are you sure?\" and standard input is not a terminal; "
                        "give --yes to write from a script");
        return ExitStatus::BadUsage;
    }
    // Input files are checked before anything goes to the device, except one
    // that an earlier read of this call is to produce.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (!TakesInput(steps[index].verb)) {
            continue;
        }
        const bool producedEarlier =
            std::any_of(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(index),
                        [&](const Step& earlier) {
                            return earlier.verb == Verb::Read && earlier.file == steps[index].file;
                        });
        if (!producedEarlier) {
            messages_.setStep(VerbName(steps[index].verb));
            if (const auto status = loadInput(index, inputs_[index]); status != ExitStatus::Ok) {
                return status;
            }
        }
    }
    try {
        work_.create();
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    ExitStatus status = ExitStatus::Ok;
    for (std::size_t index = 0; index < steps.size() && status == ExitStatus::Ok; ++index) {
        messages_.setStep(VerbName(steps[index].verb));
        status = runStep(index);
    }
    messages_.setStep("");
    try {
        work_.remove();
    } catch (const image::FileError& error) {
        messages_.error(error.what());
    }
    return status;
}

ExitStatus Session::loadInput(std::size_t index, Bytes& bytes) {
    try {
        bytes = LoadImageArgument(arguments_.steps[index].file);
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    return ExitStatus::Ok;
}

ExitStatus Session::runStep(std::size_t index) {
    const Step& step = arguments_.steps[index];
    if (TakesInput(step.verb) && inputs_.find(index) == inputs_.end()) {
        if (const auto status = loadInput(index, inputs_[index]); status != ExitStatus::Ok) {
            return status;
        }
    }
    switch (step.verb) {
    case Verb::Boot:
        return boot();
    case Verb::Read:
        return readInto(step.file);
    case Verb::Write:
        return write(inputs_[index]);
    case Verb::Verify:
        return verify(inputs_[index], step.file);
    case Verb::Diff:
        return diff(inputs_[index]);
    }
    return ExitStatus::BadUsage;
}

ExitStatus Session::fromOutcome(device::Outcome outcome) {
    switch (outcome) {
    case device::Outcome::Done:
        return ExitStatus::Ok;
    case device::Outcome::NoAnswer:
        return ExitStatus::NoAnswer;
    case device::Outcome::Cancelled:
        return ExitStatus::Cancelled;
    case device::Outcome::PortFailed:
    case device::Outcome::ImageFailed:
        // The command has said why; what is wrong is the port or a file.
        return ExitStatus::BadUsage;
    }
    return ExitStatus::BadUsage;
}

ExitStatus Session::boot() {
    return fromOutcome(commands_.Boot());
}

ExitStatus Session::readDevice(Bytes& bytes) {
    if (const auto status = fromOutcome(commands_.Read()); status != ExitStatus::Ok) {
        return status;
    }
    try {
        work_.positionStart();
        bytes = work_.readBlock(image::WorkImage::kSize);
        const auto kept = files::KeepBackup(backupFolder_, bytes, link_.describe(),
                                            std::chrono::system_clock::now());
        console_.out() << "Backup kept in " << kept.file.string() << '\n' << std::flush;
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    return ExitStatus::Ok;
}

ExitStatus Session::readSteady(Bytes& bytes, const std::string& consequence) {
    if (const auto status = readDevice(bytes); status != ExitStatus::Ok) {
        return status;
    }
    if (!arguments_.twice) {
        return ExitStatus::Ok;
    }
    Bytes again;
    if (const auto status = readDevice(again); status != ExitStatus::Ok) {
        return status;
    }
    const auto unstable = DifferingOffsets(bytes, again);
    if (unstable.empty()) {
        return ExitStatus::Ok;
    }
    messages_.error(CountOfBytes(unstable.size()) + " unstable: they differ between two reads\n" +
                    DifferenceLines(unstable, bytes, "first read", again, "second read") +
                    consequence);
    return ExitStatus::BadBytes;
}

ExitStatus Session::readInto(const std::filesystem::path& file) {
    Bytes bytes;
    if (const auto status = readSteady(bytes, file.string() + " was not written");
        status != ExitStatus::Ok) {
        return status;
    }
    try {
        files::WriteImageFile(file, bytes);
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    console_.out() << "Saved " << file.string() << '\n' << std::flush;
    return ExitStatus::Ok;
}

ExitStatus Session::verify(const Bytes& file, const std::filesystem::path& name) {
    Bytes device;
    if (const auto status = readSteady(device, "nothing was compared with " + name.string());
        status != ExitStatus::Ok) {
        return status;
    }
    const auto offsets = DifferingOffsets(device, file);
    if (offsets.empty()) {
        console_.out() << "The device matches " << name.string() << '\n' << std::flush;
        return ExitStatus::Ok;
    }
    console_.out() << DifferenceLines(offsets, device, "device", file, "file") << std::flush;
    messages_.error(CountOfBytes(offsets.size()) + " of the device " +
                    (offsets.size() == 1 ? "differs" : "differ") + " from " + name.string());
    return ExitStatus::BadBytes;
}

ExitStatus Session::diff(const Bytes& file) {
    Bytes device;
    if (const auto status = readDevice(device); status != ExitStatus::Ok) {
        return status;
    }
    const auto offsets = DifferingOffsets(device, file);
    console_.out() << ChangeMap(device, file) << "A write would change "
                   << CountOfBytes(offsets.size()) << " of 256.\n"
                   << std::flush;
    return ExitStatus::Ok;
}

ExitStatus Session::write(const Bytes& file) {
    if (!arguments_.noBackup) {
        // What the unit holds now is kept before a byte of it is changed.
        Bytes before;
        if (const auto status = readDevice(before); status != ExitStatus::Ok) {
            return status;
        }
    }
    try {
        files::ImportImage(file, work_, view_);
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    const auto outcome = commands_.Write();
    if (outcome == device::Outcome::Cancelled) {
        messages_.error("cancelled; nothing was written");
    }
    if (const auto status = fromOutcome(outcome); status != ExitStatus::Ok) {
        return status;
    }
    const auto& bad = commands_.writeErrors();
    if (!bad.empty()) {
        messages_.error(CountOfBytes(bad.size()) + " did not program: " + OffsetList(bad));
        return ExitStatus::BadBytes;
    }
    return ExitStatus::Ok;
}

} // namespace cli
