// The engine and entity sounds: slot 0 follows the engine, one-shots, the inside-view rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "SoundTestUtil.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechManager.h"
#include "platform/audio.h"
#include "platform/ini.h"

using namespace soundtest;

namespace {
// Two entities by address: the player's aircraft and another; the engine state is set by the test.
struct FakeReader : EntitySoundReader {
    const CEntity* player = nullptr;
    int stage = 0;
    float ratio = 0.0f;
    // The tests change this together with cockpit: a reader with no cockpit keeps the object's own
    // sound, while a cockpit with motion 12 gets the idle sound.
    int motion = 30;
    bool cockpit = true;
    int motionType(const CEntity*) const override { return motion; }
    bool hasCockpit(const CEntity*) const override { return cockpit; }
    bool isPlayer(const CEntity* e) const override { return e == player; }
    void engineState(const CEntity*, int& s, float& r) const override { s = stage, r = ratio; }
    void kinematics(const CEntity*, double, float p[3], float v[3]) const override {
        // The place is fixed and the velocity zero, so nothing a test hears changes because of
        // movement. What differs between two frames comes from the engine state or the view.
        p[0] = 100.0f, p[1] = 0.0f, p[2] = 0.0f;
        v[0] = v[1] = v[2] = 0.0f;
    }
    // The group shows up in the object-specific sound id: 250 is 0xFA, and shifted left by 12 bits
    // it gives the 0xFA000 inside 0x100FA000.
    int soundGroup(const CEntity*) const override { return 250; }
    void cameraBehind(float p[3]) const override { p[0] = 1.0f, p[1] = -20.0f, p[2] = 0.0f; }
    double simTime() const override { return 0.0; }
};

// Each test gets a fresh sound unit and speech manager over a small folder of waves. A test sets
// the reader's fields, calls frame and then looks at the slots, the channels and the list of
// voices played.
class EngineSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        // The settings file lies in the working directory and its parsed form is cached, so both
        // must go. Otherwise settings left by another test would reach init.
        std::remove("Sounds.ibx");
        plat::ini::clearCache();
        std::filesystem::create_directories(dir.path("snd"));
        for (const char* n : {"idle", "start", "high", "light", "ab1", "ab2", "own", "tick"}) {
            WaveSpec w;
            // The waves named here are the ones marked X in the table below, and the rest are
            // marked C. At 22050 Hz, 16-bit mono, a second takes 44100 bytes, so these last 0.5 s
            // and the others 1 s.
            const bool once = std::string(n) == "start" || std::string(n) == "light" || std::string(n) == "tick";
            dir.wave(std::string("snd/") + n + ".wav", w, pattern(size_t((once ? 0.5 : 1.0) * 44100), 3));
        }
        // The last column names the wave without its folder or extension, so it must match a file
        // written above. The 5000 before it is the maximum distance that the inside-view test
        // expects to get back.
        writeFile(dir.path("snd/SoundProp.trx"),
                  "SFX_LANDING NONE SFX E Y C Y 0 0 1 1 50 5000 idle\n"
                  "SFX_START_ENGINE NONE SFX E Y X Y 0 0 1 1 50 5000 start\n"
                  "SFX_HIGH_ENGINE NONE SFX E Y C Y 0 0 1 1 50 5000 high\n"
                  "SFX_AFTERBURNER_TRANSITION NONE SFX E Y X Y 0 0 1 1 50 5000 light\n"
                  "SFX_DRY_THRUST NONE SFX E Y C Y 0 0 1 1 50 5000 ab1\n"
                  "SFX_AFTERBURNER_THRUST NONE SFX E Y C Y 0 0 1 1 50 5000 ab2\n"
                  "SFX_OBJECT_SPECIFIC OST_TANK SFX E Y C Y 0 0 1 1 50 5000 own\n"
                  "SFX_BUTTON NONE SFX S Y X Y 0 0 1 1 50 5000 tick\n");
        // The order matters: the manager is built on the unit, and the global pointer is set only
        // after the table has loaded.
        su = std::make_unique<SoundUnit>(100);
        ASSERT_TRUE(su->init(100, nullptr));
        sm = std::make_unique<SpeechManager>(su.get());
        ASSERT_TRUE(sm->load(dir.path("snd") + "/"));
        theSpeechManager = sm.get();
        setEntitySoundReader(&reader);
        // Latching here gives every test the same starting view, whatever the test before it left
        // latched.
        AircraftEngineSound::latchInsideView();
    }
    // The globals are cleared before the objects they point to are destroyed, and the manager goes
    // before the unit it was given.
    void TearDown() override {
        setEntitySoundReader(nullptr);
        theSpeechManager = nullptr;
        sm.reset();
        su.reset();
    }
    // Walks the whole pool, because a handle is not an index into it. Null means that no channel
    // carries the handle now, so callers that follow a sound over several frames should check for
    // it.
    Channel* channelOf(uint32_t handle) {
        for (int i = 0; i < su->channelCount(); ++i)
            if (su->channel(i)->handle() == int(handle)) return su->channel(i);
        return nullptr;
    }
    // Counts over the manager's whole list of voices, so a result of 1 after several frames shows
    // that the sound was not started a second time.
    int played(uint32_t id) const { return int(std::count(sm->voicesPlayed().begin(), sm->voicesPlayed().end(), id)); }
    // The radio's frame: the entities' sounds, the end of the frame, the latch.
    void frame(std::initializer_list<AircraftEngineSound*> sounds) {
        // The entities are updated before the latch moves on, so all sounds of one frame compare
        // the view with the same latched value.
        for (AircraftEngineSound* s : sounds) s->update(0.0);
        sm->endFrame();
        AircraftEngineSound::latchInsideView();
    }

    // Declared first and so destroyed last: the wave files stay on disk until the unit and the
    // manager are gone.
    TempFolder dir;
    FakeReader reader;
    std::unique_ptr<SoundUnit> su;
    std::unique_ptr<SpeechManager> sm;
    // These addresses are only labels. The fake reader compares them and never reads through them,
    // so a test must not dereference them.
    const CEntity* const kPlayer = reinterpret_cast<const CEntity*>(0x1000);
    CEntity* const kOther = reinterpret_cast<CEntity*>(0x2000);
};
}  // namespace

// Takes one engine from idle to high rpm, holds it there, and then lets the start sound run out.
TEST_F(EngineSoundTest, SlotZeroFollowsRpmWithTheStartOneShotAndPitch) {
    AircraftEngineSound e(kOther);
    EXPECT_EQ(e.slotId(0), 0x100FA000u);  // object-specific, group 250
    reader.ratio = 0.1f;
    ASSERT_EQ(e.play(0), 0);
    // The limit itself still counts as idle, so a ratio of exactly 0.1 picks the idle sound.
    EXPECT_EQ(e.slotId(0), AircraftEngineSound::kIdle);  // 0.1 is not above 0.1
    ASSERT_NE(e.slotHandle(0), 0u);
    const uint32_t idle = e.slotHandle(0);

    reader.ratio = 0.8f;
    frame({&e});
    EXPECT_EQ(played(AircraftEngineSound::kEngineStart), 1);
    EXPECT_EQ(e.activeOneShots(), 1);
    EXPECT_EQ(e.slotId(0), AircraftEngineSound::kHighEngine);
    EXPECT_FLOAT_EQ(e.lastPitch(), 0.6f);
    ASSERT_NE(channelOf(e.slotHandle(0)), nullptr);
    EXPECT_FLOAT_EQ(channelOf(e.slotHandle(0))->frequencyFactor(), 0.6f);
    // The old handle was saved before the change, because slotHandle(0) already names the new
    // sound by now.
    EXPECT_FALSE(sm->isPlaying(idle));  // the idle sound gave way
    EXPECT_EQ(e.activeContinuous(), 1);

    // The rpm holds: the sound carries on, no new start.
    const uint32_t high = e.slotHandle(0);
    frame({&e});
    EXPECT_EQ(e.slotHandle(0), high);
    EXPECT_EQ(played(AircraftEngineSound::kEngineStart), 1);
    // The one-shot ends by itself and frees its slot.
    plat::audio::Device::current()->advance(700);
    // The start wave lasts 0.5 s and the device has moved 0.7 s, so it is over. The engine's count
    // is checked only after another frame has run.
    frame({&e});
    EXPECT_EQ(e.activeOneShots(), 0);
    EXPECT_EQ(e.oneShotHandle(0), 0u);
}

TEST_F(EngineSoundTest, AfterburnerLightsOnceAndStagesSetTheirPitch) {
    AircraftEngineSound e(kOther);
    reader.ratio = 0.9f;
    e.play(0);
    // A dry frame comes first, so the next one sees the stage step from 0 to 1, which is what
    // lights the afterburner.
    frame({&e});
    reader.stage = 1;
    frame({&e});
    EXPECT_EQ(played(AircraftEngineSound::kAfterburnerLight), 1);
    EXPECT_EQ(e.slotId(0), AircraftEngineSound::kStage1);
    EXPECT_FLOAT_EQ(channelOf(e.slotHandle(0))->frequencyFactor(), 0.8f);
    // One more frame at stage 1 and then the step to stage 2 must both leave the light count at 1:
    // neither holding a stage nor climbing to the next lights it again.
    frame({&e});
    reader.stage = 2;
    frame({&e});
    EXPECT_EQ(played(AircraftEngineSound::kAfterburnerLight), 1);
    EXPECT_EQ(e.slotId(0), AircraftEngineSound::kStage2);
    EXPECT_FLOAT_EQ(channelOf(e.slotHandle(0))->frequencyFactor(), 1.2f);
    // Dry again at idle rpm.
    reader.stage = 0, reader.ratio = 0.0f;
    frame({&e});
    EXPECT_EQ(e.slotId(0), AircraftEngineSound::kIdle);
}

TEST_F(EngineSoundTest, EntitiesThatAreNotFlownKeepOrIdleTheirSound) {
    // Without a cockpit the engine rules do not replace the sound, so slot 0 keeps its
    // object-specific id and still plays.
    reader.cockpit = false;
    AircraftEngineSound ground(kOther);
    ground.play(0);
    EXPECT_EQ(ground.slotId(0), 0x100FA000u);
    EXPECT_NE(ground.slotHandle(0), 0u);
    reader.cockpit = true, reader.motion = 12;
    AircraftEngineSound other(kOther);
    other.play(0);
    EXPECT_EQ(other.slotId(0), AircraftEngineSound::kIdle);
}

TEST_F(EngineSoundTest, SlotsRunOutAndStopsCount) {
    AircraftEngineSound e(kOther);
    // No frame runs and the device does not advance in this test, so no sound can end by itself
    // and the slots stay taken until they are stopped.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.playOneShot(0x25000000), i);
    EXPECT_EQ(e.playOneShot(0x25000000), -1);
    EXPECT_EQ(e.activeOneShots(), 4);
    // Continuous sounds have slots of their own, so the four one-shots do not block them. Slot 0
    // belongs to the engine, which leaves 1 to 3 for sounds given by id.
    EXPECT_EQ(e.play(0x25000000), 1);
    EXPECT_EQ(e.play(0x25000000), 2);
    EXPECT_EQ(e.play(0x25000000), 3);
    EXPECT_EQ(e.play(0x25000000), -1);
    EXPECT_EQ(e.activeContinuous(), 3);
    e.stop(2);
    e.stop(2);  // an empty slot is left alone
    EXPECT_EQ(e.activeContinuous(), 2);
    // The lowest free slot is now the one just stopped, so the new sound lands in 2 again.
    EXPECT_EQ(e.play(0x25000000), 2);
    e.stopAll();
    EXPECT_EQ(e.activeContinuous(), 0);
    EXPECT_EQ(e.activeOneShots(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.slotHandle(i), 0u);
}

TEST_F(EngineSoundTest, ToggingTheInsideViewScalesOthersAndSetsThePlayersDistance) {
    reader.player = kPlayer;
    reader.ratio = 0.5f;
    // The constructor takes a pointer to a non-const entity, while the reader's player is const,
    // hence the cast.
    AircraftEngineSound own(const_cast<CEntity*>(kPlayer)), other(kOther);
    own.play(0);
    other.play(0);
    frame({&own, &other});
    // The channels are looked up once and kept, so the checks below also rely on both sounds
    // staying on their channels while the view changes.
    Channel* o = channelOf(other.slotHandle(0));
    Channel* p = channelOf(own.slotHandle(0));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(p, nullptr);

    sm->setInsideView(true);
    frame({&own, &other});
    // On the unit's volume scale 0.95 is about 275 hundredths of a decibel below full.
    EXPECT_EQ(o->deviceVolume(), SoundUnit::attenuationOf(0.95f));
    // Inside, the player's own sound reaches a tenth of the table's 5000. Leaving the view must
    // bring back the full distance.
    EXPECT_FLOAT_EQ(p->maxDistance(), 500.0f);
    EXPECT_EQ(p->deviceVolume(), 0);  // the player's own sounds are not scaled

    sm->setInsideView(false);
    frame({&own, &other});
    EXPECT_FLOAT_EQ(p->maxDistance(), 5000.0f);
}
