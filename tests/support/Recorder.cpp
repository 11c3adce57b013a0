/*
 * Each visible step (status text, progress maximum, progress value, enable change, image shown,
 * message box) appends one text entry to the shared log. Some steps also keep their last value in
 * a public field for tests to check.
 */
#include "support/Recorder.h"

#include "image/HexText.h"

namespace testing_support {

std::string BoxEntry(seams::MsgStyle style, const std::string& title, const std::string& text) {
    return "box " + std::to_string(static_cast<int>(style)) + " [" + title + "] " + text;
}

void Recorder::setStatusText(const std::string& text) {
    statusText = text;
    log_.push_back("status " + text);
}

void Recorder::setProgressMax(int maximum) {
    log_.push_back("max " + std::to_string(maximum));
}

void Recorder::setProgressValue(int value) {
    progressValue = value;
    log_.push_back("progress " + std::to_string(value));
}

void Recorder::SetDeviceCommandsEnabled(bool enabled) {
    deviceCommandsEnabled = enabled;
    log_.push_back(enabled ? "enabled 1" : "enabled 0");
}

void Recorder::ShowImage() {
    log_.push_back("show");
}

seams::MsgAnswer Recorder::show(const std::string& text, seams::MsgStyle style,
                                const std::string& title) {
    log_.push_back(BoxEntry(style, title, text));
    // With an empty script every box is answered OK, so a test scripts only the answers that
    // matter.
    if (answers.empty()) {
        return seams::MsgAnswer::Ok;
    }
    const auto answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace testing_support
