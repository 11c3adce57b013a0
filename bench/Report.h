#pragma once

#include "bench/CommandTiming.h"
#include "bench/LineLimit.h"
#include "bench/Table.h"
#include "bench/WaitingCpu.h"
#include "bench/WindowSession.h"

#include <vector>

namespace bench {

// Everything one benchmark run measured.
struct Measurements {
    LineLimits limits;
    // A full Write's line limit over a fast write's at the unit's own bus
    // clock, where a cell takes 0.53 s instead of the benchmark's 21 ms.
    double fullToFastAtRealClock = 0;
    std::vector<CommandTimes> commands;
    std::vector<WaitingCpu> waiting;
    std::vector<SessionFigures> sessions;
};

// The table's rows, each figure beside its target.
std::vector<Row> ReportRows(const Measurements& m);

} // namespace bench
