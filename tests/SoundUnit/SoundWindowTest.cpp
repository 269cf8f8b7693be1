// The preferences' sound page and the front end's menu music on the null sink: the master
// volume as the speakers' gain, the music slider on the playing theme, change detection, and
// the theme switching rules.
#include <gtest/gtest.h>

#include <cstdio>

#include "SoundTestUtil.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SoundWnd.h"
#include "app/CSimApp.h"
#include "app/SoundParams.h"
#include "platform/audio.h"
#include "platform/fs.h"
#include "platform/ini.h"

using namespace soundtest;

namespace {
class SoundWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        writeFile("Sounds.ibx", "[Primary]\r\nInit=1\r\n");
        plat::ini::clearCache();
        ASSERT_TRUE(unit.init(100, nullptr));
        theSoundUnit = &unit;
        plat::fs::makeDirs(dir.path("Wav"));
        appPaths().dataPath = dir.path("");
        appPaths().dataPath.pop_back();
        appVolumes().background = 0.75f;
        savedMaster = getMasterVolume();
    }
    void TearDown() override {
        playMenuMusic(6, 0);
        theSoundUnit = nullptr;
        setMasterVolume(savedMaster);
        std::remove("Sounds.ibx");
        plat::ini::clearCache();
    }
    // A theme file of 21 s (11025 Hz 8-bit mono), past every theme's loop start.
    void theme(const char* name) {
        WaveSpec w;
        w.rate = 11025, w.bits = 8;
        dir.wave(std::string("Wav/") + name, w, pattern(11025 * 21, 3));
    }
    Channel* channelOf(int handle) {
        for (int i = 0; i < unit.channelCount(); ++i)
            if (unit.channel(i)->handle() == handle) return unit.channel(i);
        return nullptr;
    }
    // The sink plays on: the stream threads have started and refilled when it returns.
    static void advance(uint32_t ms) { plat::audio::Device::current()->advance(ms); }
    TempFolder dir;
    SoundUnit unit{100};
    float savedMaster = 0.5f;
};
}  // namespace

TEST_F(SoundWindowTest, MasterVolumeIsTheSpeakersGain) {
    ASSERT_TRUE(setMasterVolume(0.5f));
    EXPECT_EQ(plat::audio::masterGainRaw(), 32767);
    EXPECT_NEAR(getMasterVolume(), 0.49999f, 0.00001f);
    // The page starts from it, rounded to two decimals; only dragging the master slider then
    // marks the page as changed, and applies the gain at once.
    SoundWnd page;
    EXPECT_EQ(page.masterPosition(), 50);
    page.takeSnapshot();
    EXPECT_FALSE(page.isModified());
    page.slider(SoundWnd::Master).setPos(80);
    EXPECT_TRUE(page.isModified());
    EXPECT_NEAR(getMasterVolume(), 0.8f, 0.0001f);
    page.setLocked(true);
    EXPECT_FALSE(page.isModified());
}

TEST_F(SoundWindowTest, SlidersTellTheirPageApartAndOnlyReleasesCount) {
    theme("Gen.wav");
    const int music = playMenuMusic(0, 0);
    ASSERT_GT(music, 0);
    Channel* c = channelOf(music);
    ASSERT_NE(c, nullptr);
    SoundWnd page;
    page.values().engineVolume = 0.4f;
    page.slider(SoundWnd::Music).setPos(30);
    EXPECT_EQ(c->attenuation(), -3850);
    EXPECT_FLOAT_EQ(page.values().backgroundMusic, 0.3f);
    page.slider(SoundWnd::Effects).setPos(120);  // clamped to the range
    EXPECT_EQ(page.slider(SoundWnd::Effects).pos(), 100);
    EXPECT_FLOAT_EQ(page.values().specialFx, 1.0f);
    // The engine slider waits for the controls to be read; a code other than the release
    // (here a drag, 5) is ignored.
    page.slider(SoundWnd::Engine).setPos(90);
    EXPECT_FLOAT_EQ(page.values().engineVolume, 0.4f);
    page.onMessage(SkinSlider::kNotifyMessage, 10u << 16 | 5u, intptr_t(page.slider(SoundWnd::Music).handle() & 0xFFFF));
    EXPECT_FLOAT_EQ(page.values().backgroundMusic, 0.3f);
    page.box(SoundWnd::Mute).setCheck(true, true);
    page.controlsToValues();
    EXPECT_FLOAT_EQ(page.values().engineVolume, 0.9f);
    EXPECT_TRUE(page.values().mute);
    // Back to the controls: the music follows, the front end's effects take the effects volume.
    page.values().backgroundMusic = 0.5f;
    page.values().specialFx = 0.25f;
    page.valuesToControls();
    EXPECT_EQ(page.slider(SoundWnd::Music).pos(), 50);
    EXPECT_EQ(c->attenuation(), -2750);
    EXPECT_FLOAT_EQ(menuSfxPlayParams().volume, 0.25f);
    EXPECT_EQ(page.box(SoundWnd::DisableProcessing).state(), 1);
}

TEST_F(SoundWindowTest, MenuMusicKeepsAPlayingThemeAndResumesTheLast) {
    theme("Germ.wav");
    theme("Viet.wav");
    const int first = playMenuMusic(3, 0);
    ASSERT_GT(first, 0);
    advance(100);
    EXPECT_EQ(playMenuMusic(3, 0), first);
    EXPECT_TRUE(unit.isPlaying(first));
    // A theme whose file is missing leaves no music.
    EXPECT_EQ(playMenuMusic(4, 0), -1);
    EXPECT_EQ(menuMusicHandle(), -1);
    EXPECT_FALSE(unit.isPlaying(first));
    // Theme 1, stopped: resuming starts it again on a new stream.
    const int one = playMenuMusic(1, 0);
    ASSERT_GT(one, 0);
    advance(100);
    unit.stop(one, 0);
    const int again = playMenuMusic(5, 0);
    EXPECT_GT(again, one);
    advance(100);
    EXPECT_EQ(lastMenuTheme(), 1);
    EXPECT_EQ(playMenuMusic(5, 0), again);
}
