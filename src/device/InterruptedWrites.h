#pragma once

#include <optional>
#include <string>

namespace device {

// The loader's write command ends only after 256 data bytes. A Write cut
// short (no echo, a hang-up, the program killed) leaves the unit waiting for
// the rest, and whatever is sent to it next is programmed into its cells: the
// "R" of a Read, the loader bytes of a Boot. So every Write is noted before
// its "W" goes out and forgotten only once its 256th echo is in; while a
// note stands for a port, nothing may be sent there until the user says the
// unit has been reset into its bootstrap.
struct InterruptedWrite {
    std::string device;     // the port's device, links resolved
    std::string started;    // when the write began, UTC, 2024-05-01T12:00:00Z
    int lastConfirmed = -1; // the last offset whose echo arrived; -1: none
};

class InterruptedWrites {
public:
    virtual ~InterruptedWrites() = default;

    // The note standing for this port, if any.
    virtual std::optional<InterruptedWrite> find(const std::string& device) = 0;
    // Notes a write about to begin on the port. Returns false, with the
    // reason, when the note cannot be kept: the write must then not start.
    virtual bool begin(const std::string& device, std::string& reason) = 0;
    // The echo for this offset of the write under way has arrived.
    virtual void confirmed(int offset) = 0;
    // The write under way got all its echoes: its note goes.
    virtual bool finished(std::string& reason) = 0;
    // The user has reset the unit on this port: its note goes.
    virtual bool clear(const std::string& device, std::string& reason) = 0;
};

// "offset 1F (address $041F)", or "none" before the first echo.
std::string DescribeLastConfirmed(int lastConfirmed);

// What happened and why it matters, for any message about the note: "The
// last write to COM1 (/dev/ttyS0) did not finish (begun ...; last cell
// confirmed: ...). The unit may still be waiting for the rest of its data,
// and whatever is sent to it now is programmed into its EEPROM."
std::string DescribeInterruptedWrite(const InterruptedWrite& note, const std::string& port);

} // namespace device
