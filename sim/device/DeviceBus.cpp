/*
 * Serves the accesses that come to readOther and writeOther: the EEPROM array, the resident ROM
 * image and the EEPROM control register. Every other address reads $00 and ignores writes. A hold
 * time returned by a control write is kept until takeHold collects it.
 */
#include "sim/device/DeviceBus.h"

#include "sim/device/Rom.h"

namespace sim {

using namespace memory_map;

std::uint8_t DeviceBus::readOther(std::uint16_t address) {
    if (address >= kEepromFirst && address < kEepromFirst + kEepromSize) {
        return eeprom_.read(static_cast<std::uint8_t>(address - kEepromFirst));
    }
    if (address >= kRomFirst && address < kRomFirst + kRomSize) {
        return rom::kImage[address - kRomFirst];
    }
    if (address == kEepromControl) {
        return eeprom_.control();
    }
    return 0x00;
}

void DeviceBus::writeOther(std::uint16_t address, std::uint8_t value) {
    if (address >= kEepromFirst && address < kEepromFirst + kEepromSize) {
        eeprom_.write(static_cast<std::uint8_t>(address - kEepromFirst), value);
    } else if (address == kEepromControl) {
        // The operation is timed against the owning device's clock at this write. An empty result
        // leaves any earlier, uncollected hold in place.
        if (const auto until = eeprom_.writeControl(value, now_)) {
            hold_ = until;
        }
    }
}

} // namespace sim
