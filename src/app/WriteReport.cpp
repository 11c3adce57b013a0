/*
 * Builds the write report from a WriteSummary: the error count and bad offsets always, then, for
 * cell-by-cell writes only, the cells written and every cell that changed unwritten.
 */
#include "app/WriteReport.h"

#include "image/HexText.h"

#include <cstdint>

namespace app {

std::string WriteReport(const seams::WriteSummary& summary) {
    std::string text = "Writing is finished. Number of errors=" +
                       std::to_string(summary.badOffsets.size()) + "\r\n";
    for (int offset : summary.badOffsets) {
        // The cast keeps only the low byte, so offset 0x11A prints as "1A".
        text += image::HexByte(static_cast<std::uint8_t>(offset)) + " ";
    }
    if (!summary.cellByCell) {
        return text;
    }
    if (summary.written.empty()) {
        text += "\r\nNo cell needed writing: the unit already held every byte.";
    } else {
        text += "\r\n" + std::to_string(summary.written.size()) +
                (summary.written.size() == 1 ? " cell" : " cells") + " written:";
        for (int offset : summary.written) {
            text += " " + image::CellAddress(offset);
        }
    }
    for (int offset : summary.changedUnwritten) {
        text += "\r\nCell $" + image::CellAddress(offset) + " changed although it was not written.";
    }
    return text;
}

} // namespace app
