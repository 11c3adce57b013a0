#pragma once

#include "bench/Settings.h"

#include <vector>

namespace bench {

// CPU time over wall time of the whole programmer process while it waits.
struct WaitingCpu {
    double receiveByte; // one ReceiveByte that times out on a silent line
    double tightLoop;   // InBufferCount() queried back to back, as long
};

// Both side by side on the same open port to a device that stays silent.
std::vector<WaitingCpu> MeasureWaitingCpu(const Settings& settings);

} // namespace bench
