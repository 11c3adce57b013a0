#pragma once

#include "sim/device/Mcu.h"

#include <cstdint>
#include <vector>

namespace sim::test {

// A unit running a program that sends back every byte it receives, as soon
// as it has it: what reaches the PC shows what reached the unit, and when.
//
//   $0051  AE 00     echo: ldx  #$00
//   $0053  CD 3F 00        jsr  receive
//   $0056  CD 3F 02        jsr  send
//   $0059  20 F6           bra  echo
inline const std::vector<std::uint8_t> kEchoUpload = {10,   0xAE, 0x00, 0xCD, 0x3F, 0x00,
                                                      0xCD, 0x3F, 0x02, 0x20, 0xF6};

// Uploaded and waiting for the first byte.
inline Mcu echoUnit(McuConfig config = {}) {
    Mcu mcu(std::move(config));
    mcu.receive(kEchoUpload);
    mcu.runFor(mcu.characterTime() * 20, StopOn::Idle);
    return mcu;
}

} // namespace sim::test
