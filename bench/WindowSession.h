#pragma once

#include "bench/Images.h"
#include "bench/Settings.h"

#include <chrono>
#include <vector>

namespace bench {

struct SessionFigures {
    // Process start to the window shown with its hex dump painted.
    std::chrono::microseconds startUp;
    // Close request to the process's end.
    std::chrono::microseconds shutDown;
    // Peak resident memory once Boot, Read and Write are done (VmHWM).
    double peakMegabytes;
};

// The real programmer in a real window, once per run: started, taken
// through Boot, Read and Write by mouse and keyboard, and closed.
std::vector<SessionFigures> RunWindowSessions(const Settings& settings, const Images& images);

} // namespace bench
