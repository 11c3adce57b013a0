/*
 * Forwards each call to the wrapped link, first adding a log entry for each open, each close of an
 * open port and each byte sent.
 */
#include "support/LoggingLink.h"

#include "image/HexText.h"

namespace testing_support {

image::Status LoggingLink::open() {
    log_.push_back("open " + (port_.label.empty() ? port_.device : port_.label));
    return line_.open();
}

void LoggingLink::close() {
    if (line_.isOpen()) {
        log_.push_back("close");
    }
    line_.close();
}

void LoggingLink::Output(std::uint8_t byte) {
    log_.push_back("send " + image::HexByte(byte));
    line_.Output(byte);
}

} // namespace testing_support
