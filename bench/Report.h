#pragma once

#include "bench/CommandTiming.h"
#include "bench/LineLimit.h"
#include "bench/Table.h"
#include "bench/WaitingCpu.h"
#include "bench/WindowSession.h"

#include <chrono>
#include <optional>
#include <vector>

namespace bench {

// The commands over one line to the unit.
struct LineFigures {
    // The latency timer of the USB adapter in between; zero for a plain port.
    std::chrono::milliseconds adapterLatency{0};
    // Behind an adapter, the mean over where in its period a command starts.
    LineLimits limits;
    std::vector<CommandTimes> commands;
};

// Everything one benchmark run measured.
struct Measurements {
    LineFigures plain;
    std::optional<LineFigures> behindAdapter;
    // A full Write's line limit over a fast write's at the unit's own bus
    // clock, where a cell takes 0.53 s instead of the benchmark's 21 ms.
    double fullToFastAtRealClock = 0;
    std::vector<WaitingCpu> waiting;
    std::vector<SessionFigures> sessions;
};

// The table's rows, each figure beside its target.
std::vector<Row> ReportRows(const Measurements& m);

} // namespace bench
