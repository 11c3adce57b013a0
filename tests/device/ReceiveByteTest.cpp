#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
struct Receiver : DeviceFixture {
    Receiver() {
        std::string ignored;
        link.open(ignored);
    }
};
} // namespace

TEST(ReceiveByte, AByteAlreadyWaitingIsTakenAtOnce) {
    Receiver r;
    r.link.arrive(0x42);
    EXPECT_EQ(r.commands.ReceiveByte(), 0x42);
    EXPECT_EQ(r.link.elapsed(), 0us);
    EXPECT_EQ(r.commands.TimedOut, 0);
}

TEST(ReceiveByte, BytesArrivingTogetherComeOutOneAtATimeInOrder) {
    Receiver r;
    r.link.arriveAll({0x01, 0x00, 0xFF}, 5ms);
    EXPECT_EQ(r.commands.ReceiveByte(), 0x01);
    EXPECT_EQ(r.commands.ReceiveByte(), 0x00);
    EXPECT_EQ(r.commands.TimedOut, 0) << "a received 0x00 is data, not a time-out";
    EXPECT_EQ(r.commands.ReceiveByte(), 0xFF);
    EXPECT_EQ(r.link.elapsed(), 5ms);
}

TEST(ReceiveByte, ByteAfter500000EmptyPollsIsTaken) {
    Receiver r;
    // The 500,001st poll comes 500,000 polls of 4 us after the first: 2.0 s.
    r.link.arrive(0x5A, device::kPollInterval * device::kPollLimit);
    EXPECT_EQ(r.commands.ReceiveByte(), 0x5A);
    EXPECT_EQ(r.commands.TimedOut, 0);
}

TEST(ReceiveByte, The500001stEmptyPollEndsTheWait) {
    Receiver r;
    r.link.arrive(0x5A, device::kPollInterval * device::kPollLimit + device::kPollInterval);
    EXPECT_EQ(r.commands.ReceiveByte(), 0);
    EXPECT_EQ(r.commands.TimedOut, 1);
    EXPECT_EQ(r.link.elapsed(), 2s);
}

TEST(ReceiveByte, ASetTimedOutIsNotClearedByAByte) {
    Receiver r;
    r.commands.TimedOut = 1;
    r.link.arrive(0x07, 1ms);
    EXPECT_EQ(r.commands.ReceiveByte(), 0x07);
    EXPECT_EQ(r.commands.TimedOut, 1);
}

TEST(ReceiveByte, AFailedLineEndsTheWaitAtOnce) {
    Receiver r;
    r.link.failAfter(10ms);
    EXPECT_EQ(r.commands.ReceiveByte(), 0);
    EXPECT_EQ(r.commands.TimedOut, 1);
    EXPECT_EQ(r.link.elapsed(), 10ms);
}
