/*
 * Builds the texts the device commands show: the no-answer explanation, the write confirmation and
 * closing report, and the two texts of a write stopped midway. Each is put together from the
 * structs the header declares. Cell addresses are formatted through image::CellAddress and bytes
 * through image::HexByte. ExpectedWriteTime supplies the confirmation's time estimate.
 */
#include "device/CommandTexts.h"

#include "device/InterruptedWrites.h"
#include "device/LoaderLine.h"
#include "device/ProgressDetail.h"
#include "image/HexText.h"

namespace device {

namespace {
// The unit's usual cell: two delays of 65,536 passes at its 2 MHz bus.
constexpr std::chrono::milliseconds kUsualCellTime{526};
// Closes the no-answer texts for a wrong ready byte and for silence, but not for a failed line.
constexpr const char* kResetThenBoot =
    "If BOOT already succeeded since the unit was reset, the loader is running: reset the unit "
    "into its bootstrap, then BOOT.";

// Truncates to tenths and drops a zero tenth: 2,750 ms gives "2.7 s" and 3,049 ms gives "3 s".
std::string Seconds(std::chrono::microseconds waited) {
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() / 100;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// Below a minute it gives whole seconds, at least 1: 0 s reads "about 1 s", and 125 s reads "about
// 2 min 5 s".
std::string About(std::chrono::seconds time) {
    if (time < std::chrono::seconds(60)) {
        return "about " + std::to_string(std::max<long long>(1, time.count())) + " s";
    }
    return "about " + std::to_string(time.count() / 60) + " min " +
           std::to_string(time.count() % 60) + " s";
}
} // namespace

std::string AddressList(const std::vector<int>& offsets) {
    if (offsets.empty()) {
        return "none";
    }
    std::string list;
    for (int offset : offsets) {
        list += (list.empty() ? "" : " ") + image::CellAddress(offset);
    }
    return list;
}

std::string NoAnswerText(const NoAnswer& what) {
    const std::string port = Printable(what.port.describe());
    std::string text = std::string(kNoAnswer) + "\n";
    // A failed line and a wrong ready byte return their own texts; any other end falls through to
    // the timeout text below.
    switch (what.why) {
    case ExchangeEnd::LineFailed:
        return text + "The serial adapter behind " + port + " went away during the " +
               what.command +
               " (unplugged, or its cable pulled), or its line hung up: no byte can come from "
               "it. Plug it in again; the unit may be waiting for the rest of an exchange, so "
               "reset it into its bootstrap, then BOOT it.";
    case ExchangeEnd::WrongAnswer:
        return text + "The unit on " + port + " answered $" + image::HexByte(what.answer) +
               " instead of the loader's ready byte $0A. " + kResetThenBoot;
    default:
        break;
    }
    text += "No answer from the unit on " + port + " within " + Seconds(what.waited);
    // Example: a Read that stopped after 120 bytes at 3 s gives "No answer from the unit on <port>
    // within 3 s, after 120 of the bytes. Check:"; a Write counts cells instead.
    if (what.received > 0) {
        text += ", after " + std::to_string(what.received) + " of the " +
                (std::string(what.command) == "Write" ? "cells" : "bytes");
    }
    text += ". Check:\n"
            "- that the unit is powered;\n"
            "- the cable and the level converter between the port and the unit;\n"
            "- that the unit was started in its bootstrap mode.\n";
    return text + kResetThenBoot;
}

std::chrono::seconds ExpectedWriteTime(int cells, bool framed) {
    // A frame and its answer are 11 characters, a "W" cell's byte and echo 2.
    const auto characters = cells * (framed ? 11 : 2);
    // Each cell costs the usual cell time plus its characters, and a framed write adds 2 * 257
    // character times once. ceil rounds up, so even a single cell reports at least 1 s.
    const auto time = cells * kUsualCellTime + characters * kCharacterTime +
                      (framed ? 2 * 257 * kCharacterTime : std::chrono::microseconds{0});
    return std::chrono::ceil<std::chrono::seconds>(time);
}

std::string ConfirmationText(const WriteIntent& intent) {
    std::string text = std::string(kAreYouSure) + "\n\n";
    // 256 reads "All 256 cells", 1 reads "1 cell that differs", and 5 reads "5 cells that differ".
    text += intent.cells == 256
                ? std::string("All 256 cells")
                : std::to_string(intent.cells) +
                      (intent.cells == 1 ? " cell that differs" : " cells that differ");
    text += " of the unit on " + Printable(intent.port.describe()) + " will be written" +
            (intent.framed ? " through the fast loader" : "") + ", " +
            About(ExpectedWriteTime(intent.cells, intent.framed)) + ".";
    // A kept path wins; backupRefused only chooses between the two texts for no backup.
    if (!intent.backup.empty()) {
        text += "\nWhat it holds now is kept in " + Printable(intent.backup.string()) + ".";
    } else if (intent.backupRefused) {
        text += "\nWhat it holds now is not kept: no backup was asked for.";
    } else {
        text += "\nWhat it holds now is not kept: READ first to keep a copy of it.";
    }
    return text;
}

std::string WriteReportText(const WriteOutcome& outcome) {
    // Example: one bad offset 5, with no cellByCell and no backups, gives "Writing is finished.
    // Number of errors=1\r\n05 \r\nCells that differ: <address>. Write again..."; every added line
    // starts with CR LF.
    std::string text =
        "Writing is finished. Number of errors=" + std::to_string(outcome.badOffsets.size()) +
        "\r\n";
    for (int offset : outcome.badOffsets) {
        text += image::HexByte(static_cast<std::uint8_t>(offset)) + " ";
    }
    std::string more;
    const auto line = [&more](const std::string& said) { more += "\r\n" + said; };
    if (outcome.cellByCell) {
        // Under cellByCell an empty written list is reported as nothing needing writing rather
        // than left out.
        if (outcome.written.empty()) {
            line("No cell needed writing: the unit already held every byte.");
        } else {
            line(std::to_string(outcome.written.size()) +
                 (outcome.written.size() == 1 ? " cell" : " cells") +
                 " written: " + AddressList(outcome.written));
        }
        for (int offset : outcome.changedUnwritten) {
            line("Cell $" + image::CellAddress(offset) + " changed although it was not written.");
        }
    }
    if (!outcome.badOffsets.empty()) {
        line("Cells that differ: " + AddressList(outcome.badOffsets) +
             ". Write again; a cell that keeps differing does not program (a worn or faulty "
             "EEPROM).");
    }
    if (!outcome.backupBefore.empty()) {
        line("Before the write the unit held what is kept in " +
             Printable(outcome.backupBefore.string()) + ".");
    }
    if (!outcome.backupAfter.empty()) {
        line("Now it holds what is kept in " + Printable(outcome.backupAfter.string()) + ".");
    }
    return text + more;
}

// Names only the cell it stopped at, with no list of confirmed cells, unlike LineFailedText.
std::string OutOfStepText(int offset) {
    return "The line carried more bytes than the unit sends: noise on the line, or a late "
           "answer. The echoes no longer matched the cells sent, so the write stopped at cell $" +
           image::CellAddress(offset) +
           " and sent nothing more. The unit may still be waiting for data: reset it into its "
           "bootstrap, boot it again, read it and write again.";
}

// With confirmed empty the list reads "none".
std::string LineFailedText(int offset, const std::vector<int>& confirmed) {
    return "The line failed during the write: what came back for cell $" +
           image::CellAddress(offset) +
           " was not the unit's answer for it (noise on the line, or a loose cable), so nothing "
           "more was sent.\nCells written and read back before it: " +
           AddressList(confirmed) +
           ".\nThe unit may hold part of a cell command: reset it into its bootstrap, boot it "
           "again, read it and write again.";
}

} // namespace device
