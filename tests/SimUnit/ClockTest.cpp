/*
 * Checks the scaled, master and slave simulation clocks against a real time that the tests move by
 * hand. Each test advances the virtual clock, ticks the clock under test so that it takes in the
 * new time, and then compares its reading or its correction. The master test also follows a time
 * message out to the player channels, and the slave tests feed such messages in. Some tests point
 * a global at a local object and must put it back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "CommTnet/NetSessionThread.h"
#include "SimUnit/MasterSimulationClock.h"
#include "SimUnit/ScaledSimulationClock.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SlaveSimulationClock.h"
#include "SimUnit/RealTimeClock.h"
#include "kernel/DataStream.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/time.h"

namespace {

// Real time on the platform's virtual clock.
struct VirtualRealTime {
    // The virtual clock goes on before the source starts, so that the start is measured on it. The
    // destructor gives the platform its real clock back for later tests. Declare this before the
    // clock under test, which keeps a pointer to source.
    VirtualRealTime() {
        plat::time::useVirtualClock(true);
        source.start();
    }
    ~VirtualRealTime() { plat::time::useVirtualClock(false); }
    void advance(uint32_t ms) { plat::time::advanceVirtualMs(ms); }
    RealTimeClock source;
};

TEST(ScaledClock, PausedSpanDoesNotCount) {
    VirtualRealTime rt;
    ScaledSimulationClock clock(&rt.source);
    clock.start();
    rt.advance(2000);
    clock.tick();
    EXPECT_DOUBLE_EQ(clock.getTime(), 2.0);
    clock.pause();
    // Five seconds pass while paused. The clock must end at 2 + 1 = 3 s, not 8.
    rt.advance(5000);
    clock.resume();
    rt.advance(1000);
    clock.tick();
    EXPECT_NEAR(clock.getTime(), 3.0, 1e-9);
}

TEST(ScaledClock, ScaleChangeIsContinuous) {
    VirtualRealTime rt;
    ScaledSimulationClock clock(&rt.source);
    clock.start();
    rt.advance(100000);
    clock.tick();
    // The new scale applies from this moment on. Scaling the whole elapsed time would jump from
    // 100 to 200 s; instead the next real second adds 2 and the one after the reset adds 1.
    clock.setScale(2.0);
    EXPECT_NEAR(clock.getTime(), 100.0, 1e-9);
    rt.advance(1000);
    clock.tick();
    EXPECT_NEAR(clock.getTime(), 102.0, 1e-9);
    clock.resetScale();
    rt.advance(1000);
    clock.tick();
    EXPECT_NEAR(clock.getTime(), 103.0, 1e-9);
}

TEST(ScaledClock, ScaleStaysBelowSixteen) {
    VirtualRealTime rt;
    ScaledSimulationClock clock(&rt.source);
    clock.start();
    clock.setScale(15.5);
    // 15.5 + 1 would pass the limit, so the step is dropped whole and not cut to fit. From 8 the
    // same step is taken.
    clock.increaseScale(1.0);
    EXPECT_DOUBLE_EQ(clock.getScale(), 15.5);
    clock.setScale(8.0);
    clock.increaseScale(1.0);
    EXPECT_DOUBLE_EQ(clock.getScale(), 9.0);
    clock.setScale(2.9);
    // The whole number is cut, not rounded, so 2.9 reads as 2.
    EXPECT_EQ(clock.getScaleInt(), 2);
}

TEST(ScaledClock, StopResetsAndStartCountsFromZero) {
    VirtualRealTime rt;
    ScaledSimulationClock clock(&rt.source);
    clock.start();
    rt.advance(3000);
    clock.tick();
    clock.pause();
    clock.stop();
    EXPECT_EQ(clock.state(), SimulationClock::Stopped);
    EXPECT_DOUBLE_EQ(clock.getTime(), 0.0);
    // A second spent stopped, which must not show up after the restart.
    rt.advance(1000);
    clock.start();
    rt.advance(500);
    clock.tick();
    EXPECT_NEAR(clock.getTime(), 0.5, 1e-9);
}

// The player channels' clock-sync request, as the master clock makes it.
class RecordingChannels : public PlayerChannelSet {
public:
    void requestClockSync(int32_t ms, int player) override { sent.push_back({ms, player}); }
    std::vector<std::pair<int32_t, int>> sent;
};

TEST(MasterClock, SendsItsTimeInWholeMilliseconds) {
    // 12.3456 s is 12345.6 ms, and the fraction is cut off.
    EXPECT_EQ(MasterSimulationClock::toNetworkMs(12.3456), 12345);
    VirtualRealTime rt;
    auto channels = std::make_unique<RecordingChannels>();
    // Taken before the move, since the thread owns the channels afterwards. The pointer is good as
    // long as thread lives.
    RecordingChannels* sent = channels.get();
    NetSessionThread thread(std::move(channels));
    theNetSessionThread = &thread;
    MasterSimulationClock clock(&rt.source);
    clock.start();
    rt.advance(2500);
    clock.tick();
    clock.sendTime(17);
    // Cleared before the first ASSERT, which may leave the test early and would otherwise leave
    // the global pointing at a dead local.
    theNetSessionThread = nullptr;
    ASSERT_EQ(sent->sent.size(), 1u);
    EXPECT_EQ(sent->sent[0].first, 2500);
    EXPECT_EQ(sent->sent[0].second, 17);
    // Scale operations do nothing on the master clock.
    clock.increaseScale(1.0);
    EXPECT_EQ(clock.getScaleInt(), 0);
}

// The order is fixed: the master's time, then the delay. The slave adds the two to predict the
// master's time now.
DataStream timeMessage(float masterTime, float delay) {
    DataStream s;
    s.writeFloat(masterTime).writeFloat(delay);
    return s;
}

TEST(SlaveClock, KeepsCorrectionsUpToFiveSeconds) {
    VirtualRealTime rt;
    SlaveSimulationClock clock(&rt.source);
    clock.start();
    rt.advance(10000);
    clock.tick();  // local 10 s
    // Predicts 12 s against a local 10 s. The gap of 2 s is within the limit, so the correction
    // stays 0 only because this is the first update.
    DataStream first = timeMessage(11.5f, 0.5f);
    clock.receiveTimeUpdate(first, 1);  // first update: only recorded
    EXPECT_DOUBLE_EQ(clock.timeCorrection(), 0.0);
    rt.advance(1000);
    clock.tick();  // local 11 s
    DataStream far = timeMessage(17.5f, 0.5f);  // predicted - local = 7 s
    clock.receiveTimeUpdate(far, 1);
    EXPECT_DOUBLE_EQ(clock.timeCorrection(), 0.0);
    rt.advance(1000);
    clock.tick();  // local 12 s
    DataStream near = timeMessage(14.5f, 0.5f);  // 3 s
    clock.receiveTimeUpdate(near, 1);
    EXPECT_DOUBLE_EQ(clock.timeCorrection(), 3.0);
}

// Time messages and clock sets are the host's (player 1); others, and non-finite times, are
// ignored.
TEST(SlaveClock, TakesTimeOnlyFromTheHost) {
    VirtualRealTime rt;
    SlaveSimulationClock clock(&rt.source);
    clock.start();
    rt.advance(10000);
    clock.tick();
    DataStream first = timeMessage(10.0f, 0.0f);
    // Uses up the first update, so that the refusals below are due to the sender or the content.
    clock.receiveTimeUpdate(first, 1);
    rt.advance(1000);
    clock.tick();
    // 2 s ahead of the local 11 s, which would be accepted from the host.
    DataStream fromPlayer3 = timeMessage(13.0f, 0.0f);
    clock.receiveTimeUpdate(fromPlayer3, 3);
    EXPECT_DOUBLE_EQ(clock.timeCorrection(), 0.0);
    DataStream notFinite = timeMessage(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    clock.receiveTimeUpdate(notFinite, 1);
    EXPECT_DOUBLE_EQ(clock.timeCorrection(), 0.0);
    // The delay is missing, so the message ends halfway through the read.
    DataStream truncated;
    truncated.writeFloat(12.0f);
    clock.receiveTimeUpdate(truncated, 1);
    EXPECT_DOUBLE_EQ(clock.timeCorrection(), 0.0);

    SimulationClock* previous = theSimulationClock;
    // setSimTimeFromMs takes no clock and works on the global one, so the local clock stands in
    // for it and the old one is restored at the end.
    theSimulationClock = &clock;
    SimGameEventHandler::setSimTimeFromMs(50000, 3);
    clock.tick();
    EXPECT_NEAR(clock.getTime(), 11.0, 1e-9);
    SimGameEventHandler::setSimTimeFromMs(50000, 1);
    clock.tick();
    EXPECT_NEAR(clock.getTime(), 50.0, 1e-9);
    EXPECT_EQ(SimGameEventHandler::getSimTimeMs(), 50000);
    theSimulationClock = previous;
}

}  // namespace
