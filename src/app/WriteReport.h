#pragma once

#include "seams/CommandView.h"

#include <string>

namespace app {

// Write's closing report: the count, CR LF, then every offset that came back
// different as two hex digits and a space, e.g.
// "Writing is finished. Number of errors=2\r\n05 1A ". A fast write adds,
// on lines of their own, the cells it wrote and every cell that changed
// although it was not written, by device address.
std::string WriteReport(const seams::WriteSummary& summary);

} // namespace app
