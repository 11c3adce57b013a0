/*
 * Sends bytes to an Mcu and gathers what it sends back; boot, read and write are built on
 * transact.
 */
#include "LoaderExchange.h"

namespace sim::test {

std::vector<SentByte> LoaderExchange::transact(std::span<const std::uint8_t> bytes,
                                               std::size_t answers, Picoseconds patience) {
    mcu_.receive(bytes);
    std::vector<SentByte> got;
    // Each round runs the device for up to `patience` and stops early when a byte goes out or the
    // device idles.
    while (got.size() < answers) {
        const RunResult result = mcu_.runFor(patience, StopOn::ByteSent | StopOn::Idle);
        // Bytes are taken before checking why the run stopped, so any sent before an idle or
        // timeout are still returned.
        mcu_.takeSent(got);
        if (result != RunResult::ByteSent) {
            break;
        }
    }
    return got;
}

std::vector<std::uint8_t> LoaderExchange::boot(std::span<const std::uint8_t> image) {
    return values(transact(image, 1));
}

std::vector<std::uint8_t> LoaderExchange::read() {
    const std::uint8_t command = 'R';
    return values(transact(std::span(&command, 1), 256));
}

std::vector<std::uint8_t> LoaderExchange::write(std::span<const std::uint8_t> data) {
    // 'W' is only queued here; it reaches the device together with the first data byte's transact.
    mcu_.receive('W');
    std::vector<std::uint8_t> echoes;
    for (const std::uint8_t b : data) {
        const std::vector<SentByte> echo = transact(std::span(&b, 1), 1);
        if (echo.empty()) {
            break;
        }
        echoes.push_back(echo.front().value);
    }
    return echoes;
}

std::vector<std::uint8_t> LoaderExchange::values(const std::vector<SentByte>& bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    for (const SentByte& b : bytes) {
        out.push_back(b.value);
    }
    return out;
}

} // namespace sim::test
