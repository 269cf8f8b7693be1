// Sound event names, the sound properties file and voice events through the speech manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "SoundTestUtil.h"
#include "SoundUnit/SoundNames.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechManager.h"
#include "platform/audio.h"
#include "platform/ini.h"

using namespace soundtest;

// The top byte of an id comes from the category and the rest from the group: VOC_WARNING gives
// 0x30000000 and WRN_FUEL_LOW adds 0x4000. A group counts only within its category, so OST_CHAFF
// gives 0 under SFX_OBJECT_SPECIFIC but an id under SFX_AIRCRAFT_FIRED_WEAPON. For
// VOC_SYSTEM_DAMAGED and VOC_WINGMAN the second name does not change the id. Names are
// case-sensitive.
TEST(SoundNames, CategoryAndGroupNamesMakeTheIds) {
    struct Case {
        const char* line;
        uint32_t id;
    } cases[] = {
        {"VOC_WARNING WRN_FUEL_LOW x", 0x30004000},
        {"SFX_WARNING WRN_MISSILE_LAUNCH x", 0x1A003000},
        {"SFX_OBJECT_SPECIFIC OST_F16 x", 0x1001C064},
        {"SFX_OBJECT_SPECIFIC OST_TANK x", 0x100FA000},
        {"SFX_OBJECT_SPECIFIC OST_CHAFF x", 0},
        {"SFX_AIRCRAFT_FIRED_WEAPON OST_CHAFF x", 0x1121C000},
        {"VOC_SYSTEM_DAMAGED ANYTHING x", 0x34000000},
        {"VOC_WINGMAN WINGMAN_NEGATIVE x", 0x3C000000},
        {"VOC_WINGMAN NOT_A_WINGMAN x", 0x3C000000},
        {"\t  VOC_BBETTY BTY_PULL_UP x", 0x3100A000},
        {"voc_warning WRN_FUEL_LOW x", 0},
    };
    for (const Case& c : cases) {
        const char* cursor = c.line;
        // Moves the cursor past the category name, so it has to run before parseGroupName(), which
        // reads on from there.
        const int category = parseCategoryName(cursor);
        EXPECT_EQ(parseGroupName(category, cursor), c.id) << c.line;
        EXPECT_EQ(*cursor, '\0') << c.line;  // both names and the ignored one are read
    }
}

TEST(SoundProperties, LinesParseFirstWinsAndShortLinesAreSkipped) {
    // Five data lines: a full one, a repeat of its id, a full one with a space in the wave name,
    // one that stops after three numbers, and one with a wave name of 100 characters.
    const std::string text =
        "; comment\r\n"
        "\r\n"
        "SFX_WARNING WRN_MASTER SFX S Y C y 2 3 0.3 1.0 25 800 warn\r\n"
        "SFX_WARNING WRN_MASTER SFX S N X N 0 0 1 1 1 1 other\r\n"
        "SFX_FLAPS NONE SFX F n T n 0 9 0.5 -1 50 500 flaps two\r\n"
        "SFX_WIND NONE SFX E Y X N 1 0 0.5\r\n"
        "SFX_WHEELS NONE SFX E Y X N 1 0 1 1 1 1 " + std::string(100, 'w') + "\r\n";
    std::unordered_map<uint32_t, SoundProperties> props;
    // The two counted are the first WRN_MASTER line and SFX_FLAPS; comments and blank lines add
    // nothing.
    EXPECT_EQ(parseSoundProperties(text, props, "test"), 2);
    ASSERT_EQ(props.size(), 2u);
    // From "S Y C y 2 3": S is kind 3, Y preloads, C is loop mode 0, y is threeD, then come group
    // 2 and 3 variants. Both cases of Y are accepted.
    const SoundProperties& w = props.at(0x1A001000);
    EXPECT_TRUE(w.preload);
    EXPECT_TRUE(w.threeD);
    EXPECT_EQ(w.kind, 3);
    EXPECT_EQ(w.loopMode, 0);
    // Still 2, not the 0 of the repeated line: the first definition of an id stays.
    EXPECT_EQ(w.group, 2);
    EXPECT_EQ(w.variants, 3);
    EXPECT_FLOAT_EQ(w.insideVolume, 0.3f);
    EXPECT_FLOAT_EQ(w.outsideVolume, 1.0f);
    EXPECT_FLOAT_EQ(w.minDistance, 25.0f);
    EXPECT_FLOAT_EQ(w.maxDistance, 800.0f);
    EXPECT_EQ(w.wave, "warn");
    const SoundProperties& f = props.at(0x1B000000);
    EXPECT_EQ(f.loopMode, 2);
    EXPECT_EQ(f.kind, 2);
    EXPECT_FALSE(f.preload);
    // The line asks for 9; the count is capped at 5, the number of media slots the tests look at.
    EXPECT_EQ(f.variants, 5);
    EXPECT_FLOAT_EQ(f.insideVolume, 0.5f);
    EXPECT_FLOAT_EQ(f.outsideVolume, -1.0f);
    // The wave name is the rest of the line, spaces included, without the carriage return.
    EXPECT_EQ(f.wave, "flaps two");
}

namespace {
// Each test writes its wave files with wave(), then calls load(), because preloading happens there
// and needs the files on disk. Sounds are then played through the speech manager and checked on
// the unit's channels.
class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        std::remove("Sounds.ibx");
        plat::ini::clearCache();
        std::filesystem::create_directories(dir.path("snd/Stitched"));
        // The trailing slash matters, since file names are appended to this string directly.
        folder = dir.path("snd") + "/";
        su = std::make_unique<SoundUnit>(100);
        ASSERT_TRUE(su->init(100, nullptr));
    }
    void TearDown() override {
        // The manager was built on a raw pointer to the unit, so it has to go first.
        sm.reset();
        su.reset();
    }
    void wave(const std::string& name, float seconds = 0.1f, bool radio = false) {
        WaveSpec w;
        if (radio) w.rate = 11025, w.bits = 8;
        // Samples are rounded down before they become bytes, so a 16-bit sample is never split:
        // 0.1 s at 22050 Hz is 2205 samples, 4410 bytes.
        dir.wave("snd/" + name, w, pattern(size_t(seconds * w.rate) * w.bits / 8, 4));
    }
    void load(const std::string& props) {
        writeFile(folder + "SoundProp.trx", props);
        sm = std::make_unique<SpeechManager>(su.get());
        ASSERT_TRUE(sm->load(folder));
    }
    TempFolder dir;
    std::string folder;
    std::unique_ptr<SoundUnit> su;
    std::unique_ptr<SpeechManager> sm;
};
}  // namespace

TEST_F(VoiceTest, VariantsArePreloadedUpToFive) {
    // Five numbered files exist for both names, so the limits checked below come from the
    // properties and the cap, not from missing files.
    for (int i = 1; i <= 5; ++i) wave("warn0" + std::to_string(i) + ".wav"), wave("nine0" + std::to_string(i) + ".wav");
    wave("nine06.wav");
    wave("solo.wav");
    load("SFX_WARNING WRN_MASTER SFX S Y X N 0 3 1 1 50 500 warn\n"
         "SFX_WARNING WRN_NEW_GUY SFX S Y X N 0 9 1 1 50 500 nine\n"
         "SFX_FLAPS NONE SFX S Y X N 0 0 1 1 50 500 solo\n"
         "SFX_WIND NONE SFX S Y X N 0 0 1 1 50 500 missing\n");
    const SoundProperties* three = sm->properties(0x1A001000);
    ASSERT_NE(three, nullptr);
    EXPECT_NE(three->media[0], 0);
    // Three variants fill indexes 0 to 2; index 3 stays 0 even though warn04.wav exists.
    EXPECT_NE(three->media[2], 0);
    EXPECT_EQ(three->media[3], 0);
    // Index 1 holds the file numbered 02, as numbering starts at 01. Comparing the last 10
    // characters leaves the folder out.
    EXPECT_EQ(su->media(three->media[1])->fileName().substr(su->media(three->media[1])->fileName().size() - 10),
              "warn02.wav");
    const SoundProperties* nine = sm->properties(0x1A002000);
    EXPECT_EQ(nine->variants, 5);
    for (int v = 0; v < 5; ++v) EXPECT_NE(nine->media[size_t(v)], 0) << v;
    // With 0 variants the wave name is used without a number, solo.wav.
    EXPECT_NE(sm->properties(0x1B000000)->media[0], 0);
    // A wave that cannot be loaded leaves the properties in place with a zero media handle.
    EXPECT_EQ(sm->properties(0x26000000)->media[0], 0);
    EXPECT_EQ(sm->playVoice(0x26000000), 0u);  // its wave failed to load
    EXPECT_EQ(sm->playVoice(0x05000000), 0u);  // no properties
}

TEST_F(VoiceTest, LoopModesVolumesAndGroups) {
    for (const char* n : {"c.wav", "t.wav", "x.wav", "g.wav"}) wave(n);
    load("SFX_WIND NONE SFX S Y C N 0 0 1 1 50 500 c\n"
         "SFX_SCREECH NONE SFX S Y T N 0 0 1 1 50 500 t\n"
         "SFX_BUTTON NONE SFX S Y X N 0 0 1 1 50 500 x\n"
         "SFX_FLAPS NONE SFX S Y X N 1 0 0.3 1.0 50 500 g\n");
    const uint32_t c = sm->playVoice(0x26000000), t = sm->playVoice(0x2D000000), x = sm->playVoice(0x25000000);
    ASSERT_NE(c, 0u);
    ASSERT_NE(t, 0u);
    ASSERT_NE(x, 0u);
    // The waves last 0.1 s, so after 500 ms those of modes C and T can only still be playing by
    // looping, while X has ended.
    plat::audio::Device::current()->advance(500);
    EXPECT_TRUE(sm->isPlaying(c));
    EXPECT_TRUE(sm->isPlaying(t));
    EXPECT_FALSE(sm->isPlaying(x));
    EXPECT_TRUE(sm->stopVoice(c));
    EXPECT_FALSE(sm->isPlaying(c));
    EXPECT_FALSE(sm->stopVoice(0));

    // Inside the cockpit, group 1 at half volume: 0.3 x 0.5.
    sm->setInsideView(true);
    sm->setGroupVolume(1, 0.5f);
    const int channel = sm->groupChannel(1);
    ASSERT_GE(channel, 0);
    const uint32_t g = sm->playVoice(0x1B000000);
    ASSERT_NE(g, 0u);
    // An event of a numbered group plays on the channel that belongs to the group, not on just any
    // free one.
    EXPECT_EQ(su->channel(channel)->handle(), int(g));
    EXPECT_EQ(su->channel(channel)->deviceVolume(), -4675);
    // A second event of the busy group follows the first; its handle names the sound still playing.
    const uint32_t g2 = sm->playVoice(0x1B000000);
    EXPECT_NE(g2, g);
    // The channel keeps one handle, the newest, so g no longer matches it.
    EXPECT_EQ(su->channel(channel)->handle(), int(g2));
}

TEST_F(VoiceTest, MutingAGroupKeepsTheVolumeSetMeanwhile) {
    load("");
    sm->setGroupVolume(2, 0.7f);
    EXPECT_TRUE(sm->muteGroup(2));
    // The second call reports that nothing changed, so the kept 0.7 is not replaced by the muted
    // 0.
    EXPECT_FALSE(sm->muteGroup(2));
    EXPECT_FLOAT_EQ(sm->groupVolume(2), 0.0f);
    // While muted, the new volume goes to the kept value and the call returns the one it replaces:
    // 0.7 out, 0.4 in. Unmuting then restores 0.4.
    EXPECT_FLOAT_EQ(sm->setGroupVolume(2, 0.4f), 0.7f);
    EXPECT_TRUE(sm->unmuteGroup(2));
    EXPECT_FALSE(sm->unmuteGroup(2));
    EXPECT_FLOAT_EQ(sm->groupVolume(2), 0.4f);
}

TEST_F(VoiceTest, SpeechFilesAndPhrasesOnTheSlots) {
    wave("intro.wav", 0.3f, true);
    wave("Austin.wav", 0.2f, true);
    wave("one.wav", 0.2f, true);
    // The voice p1 has its own recording of "one" but none of "Austin", so the phrase below has to
    // mix both sources.
    wave("Stitched/p1_one.wav", 0.2f, true);
    load("");
    // The three speech slots get their channels here and lose them in endMission(), after which
    // slotChannel() gives -1.
    sm->startMission();
    for (int s = 0; s < 3; ++s) EXPECT_GE(sm->slotChannel(s), 0) << s;

    const uint32_t h1 = sm->playSpeechFile("intro", 0, 1);
    ASSERT_NE(h1, 0u);
    EXPECT_EQ(sm->slotHandle(1), h1);
    EXPECT_EQ(su->channel(sm->slotChannel(1))->handle(), int(h1));
    // Here 3 is no slot, and the call leaves slot 1 and its handle alone; playPhrase() below
    // treats an unknown slot differently.
    const uint32_t h3 = sm->playSpeechFile("intro", 0, 3);  // a free channel
    ASSERT_NE(h3, 0u);
    EXPECT_EQ(sm->slotHandle(1), h1);
    // Names that leave the sound folder are refused.
    EXPECT_EQ(sm->playSpeechFile("..\\x.wav", 0, 1), 0u);
    EXPECT_EQ(sm->playSpeechFile("/etc/passwd", 0, 1), 0u);

    // Slot 7 plays on slot 0; the voice's own word where there is one, the common one elsewhere.
    EXPECT_EQ(sm->playPhrase({"Austin", "one"}, "Stitched\\p1_", 7), 0u);
    Channel* slot0 = su->channel(sm->slotChannel(0));
    EXPECT_NE(sm->slotHandle(0), 0u);
    EXPECT_EQ(slot0->handle(), int(sm->slotHandle(0)));
    // The first word lasts 0.2 s, so the second one is checked while the first is still sounding.
    plat::audio::Device::current()->advance(100);
    EXPECT_EQ(slot0->queuedFiles(), 0u);  // joined the first word's batch
    EXPECT_EQ(slot0->currentMedia()->partCount(), 2);
    // A voice prefix that leaves the folder falls back to the common words.
    EXPECT_EQ(sm->playPhrase({"one"}, "..\\..\\", 2), 0u);
    EXPECT_NE(sm->slotHandle(2), 0u);

    sm->setSpeechDisabled(true);
    // The same request succeeded before speech was disabled.
    EXPECT_EQ(sm->playSpeechFile("intro", 0, 1), 0u);
    sm->endMission();
    for (int s = 0; s < 3; ++s) EXPECT_EQ(sm->slotChannel(s), -1);
}
