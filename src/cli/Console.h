#pragma once

#include <ostream>
#include <string>

namespace cli {

// The program's two output streams and its progress display. On a terminal
// the progress is one line redrawn in place; elsewhere (a log, a pipe) each
// stage is one plain line and no bar is drawn. Anything else printed first
// ends the bar's line, so text never lands in the middle of a bar.
class Console {
public:
    Console(std::ostream& out, std::ostream& err, bool drawBars);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Results and information.
    std::ostream& out();
    // Errors, questions and progress.
    std::ostream& err();

    // A new stage of work: its label starts a new progress line.
    void startStage(const std::string& label);
    void setProgressMax(int maximum);
    void setProgressValue(int value);
    // What the stage counts and how long is left ("cell 55 of 256 · 1:45
    // left"): on a terminal it stands at the end of the bar; elsewhere it is
    // printed a line at every tenth of the way, and once at the end ("done in
    // 2:21").
    void setProgressDetail(const std::string& detail);

private:
    void endBar();
    void drawBar();

    std::ostream& out_;
    std::ostream& err_;
    bool drawBars_;
    bool barOpen_ = false;
    std::string label_;
    int maximum_ = 0;
    int value_ = 0;
    std::string detail_;
    int tenthsPrinted_ = 0;
};

} // namespace cli
