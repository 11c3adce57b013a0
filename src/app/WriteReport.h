#pragma once

#include <string>
#include <vector>

namespace app {

// Write's closing report: the count, CR LF, then every offset that came back
// different as two hex digits and a space, e.g.
// "Writing is finished. Number of errors=2\r\n05 1A ".
std::string WriteReport(const std::vector<int>& badOffsets);

} // namespace app
