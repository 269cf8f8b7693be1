// The sound unit on the null sink: ids, the media table, the channel pool, volumes, the
// listener and the settings file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "SoundTestUtil.h"
#include "SoundUnit/SoundUnit.h"
#include "platform/audio.h"
#include "platform/ini.h"

using namespace soundtest;

namespace {
// Drives a sound unit directly on a device that makes no sound, so that ids, handles, volumes and
// positions can be read back as exact numbers. A test may write settings first, then starts a
// unit, loads generated waves as media and plays them on channels. The settings are read when the
// unit starts, so they must be written before init. The settings file and its cache are removed
// around each test, since both outlast a single unit.
class SoundUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        std::remove("Sounds.ibx");
        plat::ini::clearCache();
    }
    void TearDown() override {
        std::remove("Sounds.ibx");
        plat::ini::clearCache();
    }
    // The default 4410 bytes last 0.1 s at 22050 Hz, 16-bit mono. Tests that need a sound to stay
    // on its channel play it as a loop.
    std::string tone(const std::string& name, uint32_t bytes = 4410) {
        return dir.wave(name, WaveSpec{}, pattern(bytes, 20));
    }
    TempFolder dir;
};

// The cache is cleared after the write, as a copy parsed earlier would otherwise hide the new
// text.
void writeSettings(const char* text) {
    writeFile("Sounds.ibx", text);
    plat::ini::clearCache();
}
}  // namespace

TEST_F(SoundUnitTest, InitZeroLeavesTheUnitSilentAndEveryCallFails) {
    writeSettings("[Primary]\r\nInit=0\r\n");
    SoundUnit su(100);
    EXPECT_FALSE(su.init(100, nullptr));
    EXPECT_FALSE(su.isInitialized());
    const std::string file = tone("a.wav");
    // The file exists, so the 0 comes from the unit being off and not from a failed load. Media
    // ids and play handles both use 0 for failure.
    EXPECT_EQ(su.loadMedia(file, false, 1), 0);
    EXPECT_EQ(su.play(1, nullptr, nullptr), 0);
    EXPECT_EQ(su.playFile(file, nullptr, nullptr), 0);
    EXPECT_FALSE(su.stop(1, 0));
    // Calls that skip the initialised test still answer plainly.
    EXPECT_FALSE(su.isPlaying(1));
    EXPECT_FALSE(su.setMaxDistance(1, 100.0f));
    const float v[3] = {1, 2, 3};
    EXPECT_FALSE(su.setSourceVelocity(1, v));
}

TEST_F(SoundUnitTest, ChannelsAreCappedAndTheDopplerFactorIsScaled) {
    writeSettings("[Primary]\r\nInit=1\r\nDopplerFactor=150\r\n");
    SoundUnit su(100);
    ASSERT_TRUE(su.init(250, nullptr));
    // 250 channels were asked for and 100 are made.
    EXPECT_EQ(su.channelCount(), 100);
    // The setting is in hundredths, so 150 becomes a factor of 1.5.
    EXPECT_FLOAT_EQ(plat::audio::Device::current()->dopplerFactor(), 1.5f);
    const plat::audio::Device* d = plat::audio::Device::current();
    EXPECT_EQ(d->backend(), plat::audio::Backend::Null);
    EXPECT_EQ(d->rate(), 22050u);
}

TEST_F(SoundUnitTest, StaticMediaAreSharedByNameStreamsNever) {
    SoundUnit su(100);
    ASSERT_TRUE(su.init(100, nullptr));
    const std::string file = tone("a.wav");
    const int a = su.loadMedia(file, false, 1);
    EXPECT_EQ(a, 1);  // ids count from 1
    // The same name gives the same id and raises its use count to 2, so it takes two unloads to
    // free the entry, and a third one fails.
    EXPECT_EQ(su.loadMedia(file, false, 1), a);
    EXPECT_TRUE(su.unloadMedia(a));
    EXPECT_NE(su.media(a), nullptr);  // the first unload only lowers the count
    EXPECT_TRUE(su.unloadMedia(a));
    EXPECT_EQ(su.media(a), nullptr);
    EXPECT_FALSE(su.unloadMedia(a));
    // The last argument 0 asks for a stream, and each load then gets an entry of its own even for
    // the same file.
    const int s1 = su.loadMedia(file, false, 0), s2 = su.loadMedia(file, false, 0);
    EXPECT_NE(s1, 0);
    EXPECT_NE(s1, s2);
    EXPECT_EQ(su.loadMedia(dir.path("none.wav"), false, 1), 0);
}

TEST_F(SoundUnitTest, TheMediaTableHoldsAHundred) {
    SoundUnit su(100);
    ASSERT_TRUE(su.init(100, nullptr));
    // Each file needs its own name, because a repeated one would share an entry and never fill the
    // table. Eight bytes are enough, as nothing is played.
    for (int i = 0; i < 100; ++i) ASSERT_NE(su.loadMedia(tone("t" + std::to_string(i) + ".wav", 8), false, 1), 0) << i;
    EXPECT_EQ(su.loadMedia(tone("t100.wav", 8), false, 1), 0);
}

TEST_F(SoundUnitTest, PlayTakesAFreeChannelAndAnswersZeroWhenAllAreBusy) {
    SoundUnit su(100);
    ASSERT_TRUE(su.init(3, nullptr));
    const int m = su.loadMedia(tone("loop.wav"), false, 1);
    PlaybackParams loop;
    // Looping keeps each channel busy, so the fourth play finds none free.
    loop.once = 0;
    std::vector<int> handles;
    for (int i = 0; i < 3; ++i) handles.push_back(su.play(m, &loop, nullptr));
    // Handles count up from 1, one for each sound started, and are not channel numbers: channel 0
    // holds handle 1.
    EXPECT_EQ(handles, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(su.play(m, &loop, nullptr), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(su.channel(i)->handle(), handles[size_t(i)]);
        EXPECT_TRUE(su.isPlaying(handles[size_t(i)]));
    }
    EXPECT_EQ(su.play(999, nullptr, nullptr), 0);  // unknown media
}

TEST_F(SoundUnitTest, VolumeMapsToHundredthsOfADecibel) {
    EXPECT_EQ(SoundUnit::attenuationOf(1.0f), 0);
    // The scale is linear between -5500 and 0, so half volume is 5500 x (0.5 - 1) = -2750.
    EXPECT_EQ(SoundUnit::attenuationOf(0.5f), -2750);
    EXPECT_EQ(SoundUnit::attenuationOf(0.0f), -5500);
    SoundUnit su(100);
    ASSERT_TRUE(su.init(4, nullptr));
    const int m = su.loadMedia(tone("a.wav"), false, 1);
    PlaybackParams p;
    p.volume = 0.0f, p.once = 0;
    const int h = su.play(m, &p, nullptr);
    ASSERT_NE(h, 0);
    EXPECT_EQ(su.channel(0)->deviceVolume(), -5500);  // quiet, not silent
    EXPECT_TRUE(su.setVolume(h, 1.0f));
    EXPECT_EQ(su.channel(0)->deviceVolume(), 0);
    // Muting keeps the volume set meanwhile.
    EXPECT_TRUE(su.muteAll());
    // False here means the unit was already muted, and the second call changes nothing.
    EXPECT_FALSE(su.muteAll());
    EXPECT_EQ(su.channel(0)->deviceVolume(), -10000);
    // The call succeeds while muted, but the channel stays at -10000. The new volume is kept and
    // reaches the device at unmuteAll.
    EXPECT_TRUE(su.setVolume(h, 0.5f));
    EXPECT_EQ(su.channel(0)->deviceVolume(), -10000);
    EXPECT_TRUE(su.unmuteAll());
    EXPECT_EQ(su.channel(0)->deviceVolume(), -2750);
}

TEST_F(SoundUnitTest, DurationFromTheFormatOrAFifthOfASecond) {
    SoundUnit su(100);
    ASSERT_TRUE(su.init(4, nullptr));
    // No media has id 7, so the answer is the fallback of 0.2 s.
    EXPECT_FLOAT_EQ(su.getDuration(7), 0.2f);
    const int m = su.loadMedia(tone("second.wav", 44100), false, 1);
    EXPECT_EQ(su.media(m)->size(), 44100u);
    // 44100 bytes divided by 22050 samples of 2 bytes each make one second.
    EXPECT_FLOAT_EQ(su.getDuration(m), 1.0f);
}

TEST_F(SoundUnitTest, ASourceNobodyMovesStaysPutWhileTheListenerMoves) {
    SoundUnit su(100);
    ASSERT_TRUE(su.init(4, nullptr));
    const int m = su.loadMedia(tone("a.wav"), true, 1);
    PlaybackParams p;
    p.once = 0, p.threeD = 1;
    p.position[0] = 5, p.position[1] = 7, p.position[2] = 2;  // simulation axes, z up
    const int h = su.play(m, &p, nullptr);
    ASSERT_NE(h, 0);
    float d[3];
    ASSERT_TRUE(su.channel(0)->getPosition(d));
    // The simulation's y and z change places on the device, so (5, 7, 2) is read back as (5, 2,
    // 7).
    EXPECT_FLOAT_EQ(d[0], 5);  // device (x, z, y)
    EXPECT_FLOAT_EQ(d[1], 2);
    EXPECT_FLOAT_EQ(d[2], 7);
    const float at[3] = {10, 0, 0}, front[3] = {0, 1, 0}, top[3] = {0, 0, 1};
    ASSERT_TRUE(su.setListener(at, front, top));
    // Device positions are relative to the listener, so moving the listener needs this update to
    // shift the sources. With the listener at x = 10 the source at 5 ends up at -5.
    su.updateSourcePositions();
    ASSERT_TRUE(su.channel(0)->getPosition(d));
    EXPECT_FLOAT_EQ(d[0], -5);
    // A source its owner places again is taken as given, relative to the listener.
    const float again[3] = {10, 0, 3};
    su.setListener(at, front, top);
    ASSERT_TRUE(su.setSourcePosition(h, again, nullptr));
    su.updateSourcePositions();
    ASSERT_TRUE(su.channel(0)->getPosition(d));
    // The source now stands at x = 10 like the listener, so the difference is 0, and its height of
    // 3 appears as the device's second coordinate.
    EXPECT_FLOAT_EQ(d[0], 0);
    EXPECT_FLOAT_EQ(d[1], 3);
}

TEST(MasterVolume, IsTheMixersGain) {
    ASSERT_TRUE(setMasterVolume(0.5f));
    // Half of the full gain 65535 is 32767.5 and the fraction is cut off, which is why reading it
    // back gives 0.49999 and not 0.5.
    EXPECT_EQ(plat::audio::masterGainRaw(), 32767);
    EXPECT_NEAR(getMasterVolume(), 0.49999f, 1e-5);
    // The gain belongs to the whole process and not to a unit, so the test ends with it back at
    // full.
    setMasterVolume(1.0f);
    EXPECT_EQ(plat::audio::masterGainRaw(), 65535);
}

TEST(SoundErrors, NamesOfTheResultCodes) {
    EXPECT_STREQ(directSoundErrorName(plat::audio::kErrInvalidParam), "DSERR_INVALIDPARAM");
    EXPECT_STREQ(directSoundErrorName(plat::audio::kErrUninitialized), "DSERR_UNINITIALIZED");
    // A code that is not in the table gets a fixed text and not a null pointer, so the result can
    // be printed as it is.
    EXPECT_STREQ(directSoundErrorName(12345), "Unknown HRESULT");
}
