#pragma once

#include "image/Status.h"

#include <optional>
#include <string>
#include <vector>

namespace device {

// The standard loader's write command ends only after 256 data bytes, and the
// fast loader may hold part of a frame. A write cut short (no answer, a
// hang-up, the program killed) can leave the unit waiting for the rest, and
// whatever is sent to it next is programmed into its cells: the "R" of a
// Read, the loader bytes of a Boot. So every write is noted before its first
// byte that programs goes out and forgotten only once the unit is known to
// be back in its command loop; while a note stands for a port, nothing may
// be sent there until the user says the unit has been reset into its
// bootstrap.
//
// A note names the port by everything that identifies it, so that it is
// found again when the adapter comes back under another device node: the
// device, the name the user chose for it, its /dev/serial/by-id names and
// the adapter's USB serial number.
struct InterruptedWrite {
    std::string device;            // the port's device then, links resolved
    std::string chosenName;        // the name the user gave the port, as given
    std::vector<std::string> byId; // the /dev/serial/by-id names that led to it
    std::string serialNumber;      // the USB adapter's, where the system gave it
    std::string usbId;             // "0403:6001", where the system gave it
    // When the write began, UTC, 2024-05-01T12:00:00Z; empty when the note's
    // field does not read as such a time.
    std::string started;
    // The last offset whose answer arrived; kNoneConfirmed before the first,
    // kUnknownConfirmed when the note's field does not read as an offset.
    int lastConfirmed = -1;
};

inline constexpr int kNoneConfirmed = -1;
inline constexpr int kUnknownConfirmed = -2;

class InterruptedWrites {
public:
    virtual ~InterruptedWrites() = default;

    // The note standing for this port, if any.
    virtual std::optional<InterruptedWrite> find(const std::string& device) = 0;
    // The notes standing for other ports than this one.
    virtual std::vector<InterruptedWrite> others(const std::string& device) = 0;
    // Notes a write about to begin on the port. Fails, with the reason, when
    // the note cannot be kept: the write must then not start.
    virtual image::Status begin(const std::string& device) = 0;
    // The answer for this offset of the write under way has arrived.
    virtual void confirmed(int offset) = 0;
    // The write under way has ended with the unit back in its command loop:
    // its note goes.
    virtual image::Status finished() = 0;
    // The user has reset the unit on this port: its note goes.
    virtual image::Status clear(const std::string& device) = 0;
};

// "offset 1F (address $041F)", "none" before the first answer, "unknown".
std::string DescribeLastConfirmed(int lastConfirmed);

// What happened and why it matters, for any message about the note: "The
// last write to COM1 (/dev/ttyS0) did not finish (begun ...; last cell
// confirmed: ...). The unit may still be waiting for the rest of its data,
// and whatever is sent to it now is programmed into its EEPROM." Whatever the
// note holds, no control character reaches the text.
std::string DescribeInterruptedWrite(const InterruptedWrite& note, const std::string& port);

// The same for a note of another port than the one in use: names that port
// by what the note says of it.
std::string DescribeOtherInterruptedWrite(const InterruptedWrite& note);

// The text with every control character shown as "?": what a file or a
// device name may hold must never move a terminal's cursor or a box's lines.
std::string Printable(const std::string& text);

} // namespace device
