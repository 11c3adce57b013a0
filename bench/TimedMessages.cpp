/*
 * Records each message box's text and the moment it appeared, and answers OK at once.
 */
#include "bench/TimedMessages.h"

namespace bench {

seams::MsgAnswer TimedMessages::show(const std::string& text, seams::MsgStyle, const std::string&) {
    shown_.push_back({text, std::chrono::steady_clock::now()});
    return seams::MsgAnswer::Ok;
}

} // namespace bench
