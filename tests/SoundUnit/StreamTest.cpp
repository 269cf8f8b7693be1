// Streams on the null sink: notifications, gapless queues, loops, fades, pauses and silence.
// The sink's cursors move only in advance(), which returns once the stream threads have
// refilled, so every expectation below is exact.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SoundTestUtil.h"
#include "SoundUnit/ChannelFader.h"
#include "SoundUnit/SoundUnit.h"
#include "platform/audio.h"
#include "platform/ini.h"
#include "platform/time.h"

using namespace soundtest;
using plat::audio::Device;

namespace {
// Frames per second of the mix; sampleAt() turns seconds into frames with it, so it has to agree
// with the sink's rate.
constexpr uint32_t kRate = 22050;

// Each test starts with a new unit, so time 0 in sampleAt() is the start of its own mix. The tests
// play constant-valued waves, advance the clock, then read the recorded mix and tell from the
// sample level which part was sounding.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        // Leftovers of an earlier test, the file on disk and the cached ini data, must go before
        // the unit is created.
        std::remove("Sounds.ibx");
        plat::ini::clearCache();
        setMasterVolume(1.0f);
        su = std::make_unique<SoundUnit>(100);
        ASSERT_TRUE(su->init(8, nullptr));
    }
    void TearDown() override { su.reset(); }

    // Radio words: 11025 Hz, 8 bits, mono, every sample the same value.
    std::string word(const std::string& name, float seconds, uint8_t value) {
        WaveSpec w;
        w.rate = 11025, w.bits = 8;
        // One byte is one sample, so 0.5 s gives 5512 bytes. A constant value survives the change
        // from 11025 to 22050 Hz unaltered, which lets the tests compare samples exactly.
        return dir.wave(name, w, std::vector<uint8_t>(size_t(seconds * 11025), value));
    }
    void advance(uint32_t ms) { Device::current()->advance(ms); }
    // The left sample of the mix at a time since the unit started.
    int sampleAt(double seconds) {
        uint64_t first = 0;
        // The recording need not begin at frame 0: first receives the number of its earliest
        // frame.
        const auto rec = Device::current()->recorded(&first);
        const uint64_t frame = uint64_t(seconds * kRate);
        // 99999 lies outside the 16-bit range, so a time that was not recorded matches no level
        // and does not count as silence either.
        if (frame < first || (frame - first) * 2 >= rec.size()) return 99999;
        // Left and right alternate, hence the factor 2: with first at 0, 0.25 s is frame 5512 and
        // index 11024.
        return rec[size_t((frame - first) * 2)];
    }
    bool silentBetween(double from, double to) {
        // Probes every 10 ms rather than every frame.
        for (double t = from; t < to; t += 0.01)
            if (sampleAt(t) != 0) return false;
        return true;
    }
    // Unsigned 8-bit samples centre on 128: 200 becomes 72 * 256 = 18432 and 60 becomes -17408.
    static int level(uint8_t value) { return (int(value) - 128) * 256; }

    TempFolder dir;
    std::unique_ptr<SoundUnit> su;
};
}  // namespace

// The sink's clock in small steps keeps time: 200 steps of 5 ms at 22050 Hz mix one second.
TEST_F(StreamTest, TheSinksClockInFiveMillisecondStepsKeepsTime) {
    const uint64_t before = Device::current()->framesMixed();
    // One step is 110.25 frames, so the sink has to carry the fraction over; dropping it would mix
    // 22000 frames, 50 too few.
    for (int i = 0; i < 200; ++i) advance(5);
    EXPECT_EQ(Device::current()->framesMixed() - before, uint64_t(kRate));
    // One step is 154.35 frames; cut to 154 each, the three would give 462.
    for (int i = 0; i < 3; ++i) advance(7);
    EXPECT_EQ(Device::current()->framesMixed() - before, uint64_t(kRate) + 463);  // 21 ms = 463.05 frames
}

TEST_F(StreamTest, AHalfSecondOnceStreamEndsAfterTwoNotifications) {
    int ch = -1;
    ASSERT_TRUE(su->allocateChannel(&ch, true));
    Channel* c = su->channel(ch);
    const int h = su->streamOnChannel(ch, word("half.wav", 0.5f, 200), nullptr);
    ASSERT_NE(h, 0);
    // Just past the first notification at 1 s. The data ran out at 0.5 s, so the stream is done,
    // but the channel still counts as playing until the next notification at 2 s.
    advance(1010);
    EXPECT_EQ(c->thirdsPlayed(), 1);
    EXPECT_TRUE(c->streamDone());
    EXPECT_EQ(c->notifiesPosted(), 0);
    EXPECT_TRUE(c->isPlaying());
    advance(1000);
    EXPECT_EQ(c->notifiesPosted(), 1);
    EXPECT_FALSE(c->isPlaying());
    // The sound has already ended; poll() is what returns the channel to idle and clears its
    // handle.
    c->poll();
    EXPECT_EQ(c->state(), Channel::kIdle);
    EXPECT_EQ(c->handle(), 0);
    advance(2000);
    EXPECT_EQ(c->notifiesPosted(), 1);
    // The word, then silence: 8-bit silence is 0x80, which mixes to 0.
    EXPECT_EQ(sampleAt(0.25), level(200));
    EXPECT_TRUE(silentBetween(0.51, 1.9));
}

TEST_F(StreamTest, FilesQueuedBeforeTheFirstNotificationFollowWithoutAGap) {
    int ch = -1;
    ASSERT_TRUE(su->allocateChannel(&ch, true));
    Channel* c = su->channel(ch);
    ASSERT_NE(su->streamOnChannel(ch, word("a.wav", 1.5f, 160), nullptr), 0);
    ASSERT_NE(su->streamOnChannel(ch, word("b.wav", 0.3f, 60), nullptr), 0);
    // Passes the first notification at 1 s, where b.wav is taken from the queue into the running
    // batch, well before a.wav ends at 1.5 s.
    advance(1100);
    EXPECT_EQ(c->queuedFiles(), 0u);
    // Queued after the first notification: waits for this batch, then starts a new one.
    ASSERT_NE(su->streamOnChannel(ch, word("c.wav", 0.4f, 220), nullptr), 0);
    EXPECT_EQ(c->queuedFiles(), 1u);
    advance(3400);
    EXPECT_EQ(sampleAt(0.25), level(160));
    EXPECT_EQ(sampleAt(1.49), level(160));
    EXPECT_EQ(sampleAt(1.51), level(60));
    EXPECT_EQ(sampleAt(1.79), level(60));
    // The batch's data ends at 1.8 s, in the second one-second part. The notification at 2 s finds
    // nothing left and the one at 3 s ends the batch, so c.wav cannot start before then.
    EXPECT_TRUE(silentBetween(1.81, 2.99));
    int firstC = -1;
    // The start of a new batch is bounded, not exact: the search goes from 2.99 s in 1 ms steps,
    // and c.wav must be heard by 3.03 s.
    for (int i = 0; i < 200 && firstC < 0; ++i)
        if (sampleAt(2.99 + i * 0.001) == level(220)) firstC = i;
    EXPECT_GE(firstC, 0);
    EXPECT_LE(firstC, 40);
    EXPECT_EQ(sampleAt(3.3), level(220));
    EXPECT_EQ(c->notifiesPosted(), 1);  // the first batch's end
    advance(2000);
    EXPECT_EQ(c->notifiesPosted(), 2);
}

TEST_F(StreamTest, ALoopingStreamRestartsAtItsLoopStart) {
    WaveSpec w;
    w.rate = 11025, w.bits = 8;
    std::vector<uint8_t> data;
    // Three seconds with a level of their own each, so a sample tells which second of the file is
    // playing.
    for (uint8_t v : {100, 150, 200}) data.insert(data.end(), 11025, v);
    const std::string file = dir.wave("loop.wav", w, data);
    PlaybackParams p;
    // Looping is asked for by once = 0, and the loop goes back to 2 s, not to the beginning.
    p.once = 0, p.loopStart = 2.0f, p.bufferMode = 0;
    const int h = su->playFile(file, &p, nullptr);
    ASSERT_NE(h, 0);
    advance(6000);
    EXPECT_EQ(sampleAt(0.5), level(100));
    EXPECT_EQ(sampleAt(1.5), level(150));
    EXPECT_EQ(sampleAt(2.5), level(200));
    // After the first pass ends at 3 s, just the last second repeats: 3.2 s plays file position
    // 2.2 s. A restart from the beginning would give level(100) there.
    for (double t : {3.2, 4.5, 5.8}) EXPECT_EQ(sampleAt(t), level(200)) << t;
    EXPECT_TRUE(su->isPlaying(h));
    EXPECT_TRUE(su->stop(h, 0));
    EXPECT_FALSE(su->isPlaying(h));
}

TEST_F(StreamTest, PauseSilencesAndResumeGoesOn) {
    WaveSpec w;
    w.rate = 11025, w.bits = 8;
    std::vector<uint8_t> data;
    // Four steps of about half a second each.
    for (uint8_t v : {100, 150, 200, 250}) data.insert(data.end(), 11025 / 2, v);
    int ch = -1;
    ASSERT_TRUE(su->allocateChannel(&ch, true));
    ASSERT_NE(su->streamOnChannel(ch, dir.wave("steps.wav", w, data), nullptr), 0);
    advance(700);
    EXPECT_EQ(sampleAt(0.6), level(150));
    ASSERT_TRUE(su->pauseAll());
    EXPECT_EQ(su->channel(ch)->state(), Channel::kPaused);
    // The sink's clock runs on during the pause and records silence, so everything after it is
    // shifted by 0.5 s.
    advance(500);
    EXPECT_TRUE(silentBetween(0.71, 1.19));
    ASSERT_TRUE(su->resumeAll());
    advance(400);
    // From where it stopped: the second step goes on, not the first again.
    EXPECT_EQ(sampleAt(1.25), level(150));
    EXPECT_EQ(sampleAt(1.55), level(200));
}

TEST_F(StreamTest, SixteenBitStreamsPadWithZero) {
    // 22050 bytes are 11025 samples, half a second. Both bytes are equal, so each sample is
    // 0x4040. Padding with the 8-bit silence byte 0x80 would give 0x8080, far from zero.
    const std::string file = dir.wave("s16.wav", WaveSpec{}, std::vector<uint8_t>(22050, 0x40));
    ASSERT_NE(su->playFile(file, nullptr, nullptr), 0);
    advance(1500);
    EXPECT_EQ(sampleAt(0.2), int16_t(0x4040));
    EXPECT_TRUE(silentBetween(0.52, 1.4));
}

TEST_F(StreamTest, AFadeStopsALoopAfterFiftyStepsAndAOnceSoundAtOnce) {
    // With the virtual clock the one-second fade does not depend on real time passing.
    plat::time::useVirtualClock(true);
    const int m = su->loadMedia(dir.wave("tone.wav", WaveSpec{}, pattern(4410, 5)), false, 1);
    PlaybackParams loop;
    loop.once = 0;
    const int h = su->play(m, &loop, nullptr);
    ASSERT_NE(h, 0);
    Channel* c = su->channel(0);
    ASSERT_TRUE(su->stop(h, 1000));
    ASSERT_NE(c->fader(), nullptr);
    // The fade runs on another thread, so the test waits for it in real time, about a second at
    // the least before giving up.
    for (int i = 0; i < 500 && c->fader()->state() != ChannelFader::kFinished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(c->fader()->stepsRun(), 50);
    EXPECT_EQ(c->deviceVolume(), -10000);
    EXPECT_TRUE(su->isPlaying(h));  // until the next poll
    // The finished fade has silenced the sound, but the channel is released by poll().
    c->poll();
    EXPECT_EQ(c->state(), Channel::kIdle);
    EXPECT_FALSE(su->isPlaying(h));

    const int once = su->play(m, nullptr, nullptr);
    ASSERT_NE(once, 0);
    ASSERT_TRUE(su->stop(once, 1000));
    // A sound that plays once ignores the fade time and is gone without a poll().
    EXPECT_FALSE(su->isPlaying(once));
    // The clock setting is shared by the whole process, so it is put back for the tests that
    // follow.
    plat::time::useVirtualClock(false);
}

TEST_F(StreamTest, AStaticSoundPlaysOnceThenTheChannelFrees) {
    // 4410 bytes of 16-bit samples last 0.1 s, so the sound is over well before the 150 ms
    // advanced below.
    const int m = su->loadMedia(dir.wave("click.wav", WaveSpec{}, std::vector<uint8_t>(2205 * 2, 0x20)), false, 1);
    const int h = su->play(m, nullptr, nullptr);
    ASSERT_NE(h, 0);
    advance(50);
    EXPECT_EQ(sampleAt(0.02), int16_t(0x2020));
    advance(100);
    EXPECT_TRUE(silentBetween(0.11, 0.14));
    EXPECT_FALSE(su->isPlaying(h));
    // The test makes no poll() call of its own here, unlike the stream tests.
    EXPECT_TRUE(su->channel(0)->isFree());
}
