#include "cli/TerminalView.h"

#include "image/HexText.h"

#include <string_view>

namespace cli {

void TerminalView::setStatusText(const std::string& text) {
    constexpr std::string_view kUnderWay = "...";
    if (text.size() > kUnderWay.size() && text.ends_with(kUnderWay)) {
        console_.startStage(text);
    }
}

void TerminalView::ReportWrite(const seams::WriteSummary& summary) {
    const auto& badOffsets = summary.badOffsets;
    console_.out() << "Writing is finished. Number of errors=" << badOffsets.size() << '\n';
    for (std::size_t i = 0; i < badOffsets.size(); ++i) {
        console_.out() << (i == 0 ? "" : " ")
                       << image::HexByte(static_cast<std::uint8_t>(badOffsets[i]))
                       << (i + 1 == badOffsets.size() ? "\n" : "");
    }
    console_.out() << std::flush;
}

} // namespace cli
