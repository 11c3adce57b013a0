/*
 * Checks ReceiveByte, which polls the scripted link for one byte. The cases cover the poll limit,
 * bytes queued together, a 0x00 data byte and a failed line, and wait times are measured on the
 * link's elapsed clock.
 */
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
struct Receiver : DeviceFixture {
    // Every test needs an open link, so the constructor opens it and flags a failure to do so.
    Receiver() { EXPECT_TRUE(link.open()); }
};
} // namespace

TEST(ReceiveByte, AByteAlreadyWaitingIsTakenAtOnce) {
    Receiver r;
    r.link.arrive(0x42);
    EXPECT_EQ(r.commands.ReceiveByte().value, 0x42);
    // No time passes: a waiting byte is returned without any poll delay.
    EXPECT_EQ(r.link.elapsed(), 0us);
}

TEST(ReceiveByte, BytesArrivingTogetherComeOutOneAtATimeInOrder) {
    Receiver r;
    r.link.arriveAll({0x01, 0x00, 0xFF}, 5ms);
    EXPECT_EQ(r.commands.ReceiveByte().value, 0x01);
    const auto zero = r.commands.ReceiveByte();
    EXPECT_TRUE(zero.hasByte()) << "a received 0x00 is data, not a time-out";
    EXPECT_FALSE(zero.TimedOut());
    EXPECT_EQ(zero.value, 0x00);
    EXPECT_EQ(r.commands.ReceiveByte().value, 0xFF);
    // Only 5 ms pass for three bytes, so the later two come from what has already arrived, with no
    // further waiting.
    EXPECT_EQ(r.link.elapsed(), 5ms);
}

TEST(ReceiveByte, ByteAfter500000EmptyPollsIsTaken) {
    Receiver r;
    // The 500,001st poll comes 500,000 polls of 4 us after the first: 2.0 s.
    r.link.arrive(0x5A, device::kPollInterval * device::kPollLimit);
    const auto byte = r.commands.ReceiveByte();
    EXPECT_EQ(byte.status, device::Received::Status::Byte);
    EXPECT_EQ(byte.value, 0x5A);
}

TEST(ReceiveByte, The500001stEmptyPollEndsTheWait) {
    Receiver r;
    // One poll interval past the last allowed poll, the byte arrives too late. The wait ends at
    // exactly 2 s, no later.
    r.link.arrive(0x5A, device::kPollInterval * device::kPollLimit + device::kPollInterval);
    EXPECT_EQ(r.commands.ReceiveByte().status, device::Received::Status::TimedOut);
    EXPECT_EQ(r.link.elapsed(), 2s);
}

TEST(ReceiveByte, AFailedLineEndsTheWaitAtOnce) {
    Receiver r;
    r.link.failAfter(10ms);
    const auto none = r.commands.ReceiveByte();
    EXPECT_EQ(none.status, device::Received::Status::LineFailed);
    EXPECT_FALSE(none.TimedOut()) << "a failed line is said as such, not as a time-out";
    EXPECT_EQ(r.link.elapsed(), 10ms);
}
