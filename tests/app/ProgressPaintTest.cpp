// The commands set the progress bar between bytes on the line. Its painting
// has to wait for the event loop they run while waiting for the device, or
// every step would hold back the next byte by a paint and a screen flush.
#include "WindowFixture.h"

#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};
} // namespace

TEST(ProgressBar, StepsPaintWhenTheEventLoopRunsNotAsTheyAreSet) {
    testing_support::WindowFixture f;
    f.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    PaintCounter counter;
    f.window->progress->installEventFilter(&counter);

    // Boot's upload: one step per loader byte, each a visible change.
    f.window->setProgressMax(129);
    for (int i = 1; i <= 129; ++i) {
        f.window->setProgressValue(i);
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(f.window->progress->value(), 129);

    EXPECT_TRUE(QTest::qWaitFor([&counter] { return counter.paints > 0; }))
        << "the last step never reached the screen";
}
