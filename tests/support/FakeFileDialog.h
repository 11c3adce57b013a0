#pragma once

#include "files/FileDialog.h"

#include <deque>
#include <string>
#include <vector>

namespace testing_support {

// Answers each Show with the next scripted name ("" is Cancel) and logs what
// the user would have seen: "open [Open] {bin files (*.bin)|*.bin|...}".
class FakeFileDialog : public files::FileDialog {
public:
    explicit FakeFileDialog(std::vector<std::string>& log) : log_(log) {}

    void ShowOpen() override { show("open"); }
    void ShowSave() override { show("save"); }

    std::deque<std::string> names;

private:
    void show(const std::string& kind) {
        log_.push_back(kind + " [" + DialogTitle + "] {" + Filter + "}" +
                       (FileName.empty() ? "" : " preset " + FileName));
        FileName = names.empty() ? std::string() : names.front();
        if (!names.empty()) {
            names.pop_front();
        }
    }
    std::vector<std::string>& log_;
};

} // namespace testing_support
