/*
 * Tests the text output of the command-line tool. Console writes the progress and status to
 * standard error, and it draws a bar redrawn in place on a terminal, or plain lines elsewhere.
 * TerminalView turns a command's view calls into Console calls. TerminalMessages turns the
 * command's message boxes into lines, sending errors to standard error and results to standard
 * output, and it answers OkCancel questions from input or from the options it was given.
 */
#include "cli/Console.h"
#include "cli/TerminalMessages.h"
#include "cli/TerminalView.h"

#include <gtest/gtest.h>
#include <sstream>

using seams::MsgAnswer;
using seams::MsgStyle;

namespace {
struct Streams {
    std::ostringstream out;
    std::ostringstream err;
};

// What a Read shows: the command's own calls, in its order.
void ReadOfFourBytes(cli::TerminalView& view) {
    // Four steps, ending with a reset of the value to 0 and an empty status, in the same order a
    // read makes these calls.
    view.setStatusText("Reading...");
    view.setProgressMax(4);
    view.setProgressValue(0);
    for (int i = 1; i <= 4; ++i) {
        view.setProgressValue(i);
    }
    view.setProgressValue(0);
    view.setStatusText("");
}
} // namespace

TEST(TerminalView, OnATerminalDrawsOneBarRedrawnInPlace) {
    Streams s;
    cli::Console console(s.out, s.err, true);
    cli::TerminalView view(console);
    ReadOfFourBytes(view);
    console.out() << "Reading is finished\n";

    // The label is padded with spaces before the bar, so every redraw lines up.
    const std::string label = "Reading...            ";
    const std::string bar = std::string(32, '#');
    // Each drawing clears what a longer one before left at the line's end.
    const std::string clear = "\x1b[K";
    // The bar is 32 cells wide, so 1 of 4 fills 8 with '#' and leaves 24 '.'. The value 0 draws
    // nothing, so the status line comes first. Each redraw starts with a carriage return and ends
    // with a clear to the end of the line.
    EXPECT_EQ(s.err.str(), "Reading...\r" + label + " [" + std::string(8, '#') +
                               std::string(24, '.') + "] 1/4" + clear + "\r" + label + " [" +
                               std::string(16, '#') + std::string(16, '.') + "] 2/4" + clear +
                               "\r" + label + " [" + std::string(24, '#') + std::string(8, '.') +
                               "] 3/4" + clear + "\r" + label + " [" + bar + "] 4/4" + clear + "\n")
        << "the reset to 0 keeps the finished bar; the next output starts a new line";
    EXPECT_EQ(s.out.str(), "Reading is finished\n");
}

// Off a terminal, only the status texts that start a stage are printed. The progress values print
// nothing, and an empty status prints nothing.
TEST(TerminalView, ElsewhereEachStageIsOnePlainLine) {
    Streams s;
    cli::Console console(s.out, s.err, false);
    cli::TerminalView view(console);
    view.setProgressMax(129);
    view.setStatusText("Booting...");
    view.setProgressValue(129);
    view.setStatusText("Waiting for answer...");
    view.setStatusText("MCU ready");
    ReadOfFourBytes(view);
    view.setStatusText("MCU not respond");
    EXPECT_EQ(s.err.str(), "Booting...\nWaiting for answer...\nReading...\n")
        << "end-of-command texts repeat the message already printed";
}

namespace {
struct PromptCase {
    const char* typed;
    MsgAnswer answer;
};

void PrintTo(const PromptCase& c, std::ostream* out) {
    *out << '"' << c.typed << '"';
}
} // namespace

class SureOnATerminal : public testing::TestWithParam<PromptCase> {};

// The answer is trimmed and compared without case, so only y or yes gives Ok. "yess", an empty
// line, or the end of input each give Cancel. The prompt is prefixed by the title and shows [y/N].
TEST_P(SureOnATerminal, OnlyYesWrites) {
    Streams s;
    std::istringstream in(GetParam().typed);
    cli::Console console(s.out, s.err, true);
    cli::TerminalMessages messages(console, "torvenctl", {in, true, false});
    EXPECT_EQ(messages.show("Are you sure?", MsgStyle::OkCancel, "Write"), GetParam().answer);
    EXPECT_TRUE(s.err.str().starts_with("Write: Are you sure? [y/N] ")) << s.err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SureOnATerminal,
    testing::Values(PromptCase{"y\n", MsgAnswer::Ok}, PromptCase{"YES\n", MsgAnswer::Ok},
                    PromptCase{"  yes \n", MsgAnswer::Ok}, PromptCase{"n\n", MsgAnswer::Cancel},
                    PromptCase{"\n", MsgAnswer::Cancel}, PromptCase{"yess\n", MsgAnswer::Cancel},
                    PromptCase{"", MsgAnswer::Cancel}));

// The scripted options answer Ok without reading. With neither flag set, the answer is Cancel, and
// the question is written to standard error with the reason it was not asked.
TEST(TerminalMessages, YesAnswersWithoutAskingAndNoTerminalMeansCancel) {
    Streams s;
    std::istringstream in("y\n");
    cli::Console console(s.out, s.err, false);
    cli::TerminalMessages scripted(console, "torvenctl", {in, false, true});
    EXPECT_EQ(scripted.show("Are you sure?", MsgStyle::OkCancel, "Write"), MsgAnswer::Ok);
    cli::TerminalMessages unattended(console, "torvenctl", {in, false, false});
    EXPECT_EQ(unattended.show("Are you sure?", MsgStyle::OkCancel, "Write"), MsgAnswer::Cancel);
    // Not asked, but said, so that a script's log tells why nothing happened.
    EXPECT_EQ(s.err.str(), "torvenctl: Write: Are you sure?\n(Not asked: standard input is not a "
                           "terminal. Taken as no.)\n");
    // Neither session read from input: the stream position is still at its start.
    EXPECT_EQ(in.tellg(), 0) << "nothing read from a pipe";
}

// Critical messages go to standard error after the program name, and after the step once setStep
// has named one. Information goes to standard output, and a message that already ends in a newline
// gets no second one.
TEST(TerminalMessages, ErrorsGoToStandardErrorUnderTheStepResultsToStandardOutput) {
    Streams s;
    std::istringstream in;
    cli::Console console(s.out, s.err, false);
    cli::TerminalMessages messages(console, "torvenctl", {in, false, false});
    messages.show("MCU not respond", MsgStyle::Critical, "");
    messages.setStep("read");
    messages.show("MCU not respond", MsgStyle::Critical, "Read");
    messages.show("Reading is finished", MsgStyle::Information, "Read");
    messages.show("MCU is ready\n", MsgStyle::Information, "");
    EXPECT_EQ(s.err.str(), "torvenctl: MCU not respond\ntorvenctl: read: MCU not respond\n");
    EXPECT_EQ(s.out.str(), "Reading is finished\nMCU is ready\n");
}

TEST(TerminalMessages, TheWriteReportIsTheCountThenTheOffsetsOnALineOfTheirOwn) {
    // The report the window shows in a box, with its CR LF and trailing
    // spaces, as lines on standard output.
    Streams s;
    std::istringstream in;
    cli::Console console(s.out, s.err, false);
    cli::TerminalMessages messages(console, "torvenctl", {in, false, false});
    // The CR LF becomes a plain newline and the trailing space is dropped, so the offsets stand on
    // a line of their own.
    messages.show("Writing is finished. Number of errors=2\r\n05 1A ", MsgStyle::Ok, "");
    messages.show("Writing is finished. Number of errors=0\r\n", MsgStyle::Ok, "");
    EXPECT_EQ(s.out.str(), "Writing is finished. Number of errors=2\n05 1A\n"
                           "Writing is finished. Number of errors=0\n");
}

// With a maximum of 20, a tenth is 2 cells, so a line is printed at 2, 4, and so on up to 20.
// Value 0 prints nothing after the stage line, and the detail given after the end is printed too.
TEST(Console, OffATerminalTheProgressIsALineAtEveryTenthAndOneAtTheEnd) {
    Streams s;
    cli::Console console(s.out, s.err, false);
    console.startStage("Writing...");
    console.setProgressMax(20);
    for (int done = 0; done <= 20; ++done) {
        console.setProgressValue(done);
        console.setProgressDetail("cell " + std::to_string(done) + " of 20");
    }
    console.setProgressDetail("done in 0:10");
    EXPECT_EQ(s.err.str(), "Writing...\nWriting... cell 2 of 20\n"
                           "Writing... cell 4 of 20\nWriting... cell 6 of 20\n"
                           "Writing... cell 8 of 20\nWriting... cell 10 of 20\n"
                           "Writing... cell 12 of 20\nWriting... cell 14 of 20\n"
                           "Writing... cell 16 of 20\nWriting... cell 18 of 20\n"
                           "Writing... cell 20 of 20\nWriting... done in 0:10\n");
}

// On a terminal the detail follows the bar's closing bracket and is followed by the clear to the
// end of the line.
TEST(Console, OnATerminalTheDetailStandsAtTheEndOfTheBar) {
    Streams s;
    cli::Console console(s.out, s.err, true);
    console.startStage("Writing...");
    console.setProgressMax(256);
    console.setProgressValue(55);
    console.setProgressDetail("cell 55 of 256 \u00B7 1:45 left");
    EXPECT_TRUE(s.err.str().ends_with("] cell 55 of 256 \u00B7 1:45 left\x1b[K")) << s.err.str();
}

// The scripted yes covers only the write's question. Any other OkCancel question, such as Boot's
// reset question, is answered Cancel.
TEST(TerminalMessages, YesAnswersOnlyTheWritesQuestion) {
    Streams s;
    std::istringstream in;
    cli::Console console(s.out, s.err, false);
    cli::TerminalMessages scripted(console, "torvenctl", {in, false, true});
    EXPECT_EQ(scripted.show("Has the unit been reset?", MsgStyle::OkCancel, "Boot"),
              MsgAnswer::Cancel)
        << "a script cannot have meant to answer a question it did not know of";
}
