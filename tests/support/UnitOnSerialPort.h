#pragma once

#include "support/UnitOnLine.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The simulated microcontroller as a program of its own (mcusim) serving a
// pseudo-terminal, its staged faults given as its options, and the product's
// serial class on the other end, in real time. A booted unit is booted over
// the line before the case, unlogged.
std::unique_ptr<UnitOnLine> MakeUnitOnSerialPort(const UnitSetup& setup,
                                                 std::vector<std::string>& log);

} // namespace testing_support
