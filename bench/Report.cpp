/*
 * Turns one benchmark's measurements into table rows. Each row summarizes one value per run
 * through Summarize and either carries a Target or, with nullopt, is only a comparison. Every
 * line's commands contribute two rows each, the time from click to closing box and that time over
 * the line limit. These are followed by the full-write to fast-write ratio, the CPU share while
 * waiting, and the start-up, shut-down and peak-memory figures of the window sessions.
 */
#include "bench/Report.h"

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>

namespace bench {

namespace {
constexpr auto kMedian = Target::Statistic::Median;
constexpr auto kMax = Target::Statistic::Max;
constexpr auto kAtMost = Target::Bound::AtMost;
constexpr auto kBelow = Target::Bound::Below;

// Values are collected in the order of `runs`, so the summary sees one value per run.
template <typename T> Summary Over(const std::vector<T>& runs, std::function<double(const T&)> f) {
    std::vector<double> values;
    for (const T& run : runs) {
        values.push_back(f(run));
    }
    return Summarize(values);
}

// Converts to fractional milliseconds, so 1500 us gives 1.5.
double Ms(std::chrono::microseconds us) {
    return std::chrono::duration<double, std::milli>(us).count();
}

// Keeps one decimal, so 1234 us reads "1.2 ms".
std::string MsText(std::chrono::microseconds us) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << Ms(us) << " ms";
    return text.str();
}

// The ratio row is judged by its median against 1.05: for example, a 105 ms median over a 100 ms
// limit just meets the target.
void AddCommand(std::vector<Row>& rows, const std::vector<CommandTimes>& runs,
                const std::string& name, std::chrono::microseconds CommandTimes::*field,
                std::chrono::microseconds limit, const std::string& limitText) {
    rows.push_back(
        {name + ", click to closing box (ms)",
         Over<CommandTimes>(runs, [field](const CommandTimes& t) { return Ms(t.*field); }), 1,
         std::nullopt, "line limit " + limitText});
    rows.push_back(
        {name + " / line limit",
         Over<CommandTimes>(
             runs, [field, limit](const CommandTimes& t) { return Ms(t.*field) / Ms(limit); }),
         3, Target{kMedian, kAtMost, 1.05}, ""});
}

void AddCommands(std::vector<Row>& rows, const LineFigures& line) {
    const LineLimits& l = line.limits;
    // Behind an adapter each row name gets a suffix, so a 16 ms latency gives ", 16 ms adapter".
    const bool plain = line.adapterLatency == std::chrono::milliseconds::zero();
    const std::string behind =
        plain ? "" : ", " + std::to_string(line.adapterLatency.count()) + " ms adapter";
    // Behind the adapter the cells' share includes its waits: not the device's own.
    const std::string cells = plain ? " (cells " + MsText(l.writeCells) + ")" : "";
    const auto& runs = line.commands;
    AddCommand(rows, runs, "Boot" + behind, &CommandTimes::boot, l.boot, MsText(l.boot));
    AddCommand(rows, runs, "Read" + behind, &CommandTimes::read, l.read, MsText(l.read));
    AddCommand(rows, runs, "Write" + behind, &CommandTimes::write, l.write,
               MsText(l.write) + cells);
    AddCommand(rows, runs, "Fast write of 4 cells" + behind, &CommandTimes::fastWrite, l.fastWrite,
               MsText(l.fastWrite));
}
} // namespace

// The plain line's rows come first, followed by the full/fast ratio taken from the plain line's
// runs, and then the adapter's rows when that line was measured.
std::vector<Row> ReportRows(const Measurements& m) {
    std::vector<Row> rows;
    AddCommands(rows, m.plain);
    std::ostringstream atRealClock;
    // With precision 0 the real-clock ratio prints as a whole number.
    atRealClock << "comparison; by the line limits " << std::fixed << std::setprecision(0)
                << m.fullToFastAtRealClock << " at the unit's 2 MHz";
    rows.push_back(
        {"Full Write / fast write, same 4 changes",
         Over<CommandTimes>(m.plain.commands,
                            [](const CommandTimes& t) { return Ms(t.write) / Ms(t.fastWrite); }),
         1, std::nullopt, atRealClock.str()});
    if (m.behindAdapter) {
        AddCommands(rows, *m.behindAdapter);
    }
    // The maximum over all runs must stay below 0.02, so no run may spend 2% or more of wall time
    // on the CPU.
    rows.push_back({"CPU/wall, ReceiveByte timing out",
                    Over<WaitingCpu>(m.waiting, [](const WaitingCpu& w) { return w.receiveByte; }),
                    4, Target{kMax, kBelow, 0.02}, ""});
    rows.push_back({"CPU/wall, tight InBufferCount() loop",
                    Over<WaitingCpu>(m.waiting, [](const WaitingCpu& w) { return w.tightLoop; }), 4,
                    std::nullopt, "comparison"});
    // Start-up is judged by its median below 250 ms, while shut-down and peak memory below are
    // judged by their maximum.
    rows.push_back(
        {"Start-up to window with dump (ms)",
         Over<SessionFigures>(m.sessions, [](const SessionFigures& s) { return Ms(s.startUp); }), 1,
         Target{kMedian, kBelow, 250}, ""});
    rows.push_back(
        {"Shut-down from close request (ms)",
         Over<SessionFigures>(m.sessions, [](const SessionFigures& s) { return Ms(s.shutDown); }),
         1, Target{kMax, kBelow, 50}, ""});
    rows.push_back(
        {"Peak memory, Boot+Read+Write (MB)",
         Over<SessionFigures>(m.sessions, [](const SessionFigures& s) { return s.peakMegabytes; }),
         1, Target{kMax, kBelow, 60}, ""});
    return rows;
}

} // namespace bench
