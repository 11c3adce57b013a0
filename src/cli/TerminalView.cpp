/*
 * A status text starts a console progress stage only when it ends in "..." after some other text;
 * all others are dropped.
 */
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

} // namespace cli
