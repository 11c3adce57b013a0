#pragma once

// The fast loader's side of the line, without words: which loader runs, and
// one framed cell write. The PC trusts nothing it did not check: an answer
// that is not the framed read-back of the command just sent is a fault of
// the line, never a result.
#include "device/LoaderLine.h"

#include <cstdint>

namespace device {

// How an exchange with the fast loader ended.
enum class FrameEnd {
    Done,
    Silent,     // nothing came within the receive time-out
    LineFailed, // the line broke
    Garbled,    // bytes came that are not the answer to what was sent
};

// The identification's answer: Done when the fast loader answered it, Silent
// when nothing came at all (the standard loader runs, or nothing does).
FrameEnd IdentifyFastLoader(LoaderLine& line, std::chrono::microseconds quietAfter);

struct CellAnswer {
    FrameEnd end = FrameEnd::Done;
    std::uint8_t readBack = 0; // with Done: the cell as the unit read it back
};

// Sends the frame for one cell and takes its answer: the read-back, then the
// offset, no sooner than a cell can be programmed, and nothing before it.
CellAnswer WriteFramedCell(LoaderLine& line, std::uint8_t offset, std::uint8_t value);

// Brings the fast loader back to its command loop after a frame that may have
// been cut short, and lets its answer go by.
void ResyncFastLoader(LoaderLine& line, std::chrono::microseconds quiet);

} // namespace device
