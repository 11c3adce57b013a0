#pragma once

#include "sim/device/Mcu.h"
#include "sim/line/Pacing.h"
#include "sim/line/Pty.h"
#include "sim/line/Signals.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace sim::line {

struct ServeSettings {
    double speed = 1.0;
    std::optional<std::string> savePath;
    bool exitOnStdinEof = false;
};

enum class ServeEnd { Stopped, StdinClosed, HungUp };

// Runs the device against the wall clock (see Pacing). Bytes from the client
// are handed to the device as they are read; the device's bytes are written
// out once their simulated time has come.
//
// Like a real port, the client's side has empty queues whenever it opens:
// bytes the device sends while no client has the device open are dropped,
// and what a client left unread is discarded when it closes.
class Server {
public:
    Server(Mcu& mcu, Pty& pty, Signals& signals, ServeSettings settings, std::ostream& log);

    ServeEnd run();
    // Writes the EEPROM to the save file; false when there is none. A
    // failure is reported on the log rather than ending the service.
    bool save(std::string_view reason);

private:
    using WallClock = Pacing::WallClock;

    void takeFromClient();
    void deliverToClient();
    void followClient();
    void powerOnReset();
    void hangUpWhenRead();

    Mcu& mcu_;
    Pty& pty_;
    Signals& signals_;
    ServeSettings settings_;
    std::ostream& log_;
    Pacing pacing_;
    bool reportedLostBytes_ = false;
    bool clientPresent_ = false;
};

} // namespace sim::line
