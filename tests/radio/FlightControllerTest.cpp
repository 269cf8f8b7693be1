// The flight controller's schedule, scan and vector calls over a world of placed aircraft, and
// the wingmen's tally calls.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "RadioWorld.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "SimUnit/SimRegistration.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "radio/FlightController.h"
#include "radio/TallyManager.h"

namespace {
// Metres to the mile in these tests; the expected search radius is 30 of them, 30 x 1854 = 55620.
constexpr float kMile = 1854.0f;
const Vec3 kPlayer(100000, 100000, 3000);
// North is +y, so negative miles lie south of the player. z is an absolute height, by default the
// player's own.
Vec3 north(float miles, float z = 3000) { return Vec3(kPlayer.x, kPlayer.y + miles * kMile, z); }

// fc refers to the global controller, so it is stopped and its calls are cleared before it is
// activated anew. start is read just before activate(), and the schedule is counted from it.
struct ControllerWorld : RadioWorld {
    ControllerWorld() : fc(*theFlightController) {
        fc.deactivate();
        fc.clearCalls();
        start = handler->getSimTime();
        fc.activate();
    }
    // The scans come at start + 72, 84, 96 ...
    void toScan(int n) { runTo(start + 60 + 12 * n + 0.05); }
    // Counts the recorded calls about e that are full (true) or short (false); each match adds 1.
    int calls(const CEntity* e, bool full) const {
        int n = 0;
        for (const auto& c : fc.calls()) n += c.entity == e->descriptor()->id && c.full == full;
        return n;
    }
    FlightController& fc;
    double start = 0.0;
};
}  // namespace

TEST(FlightController, CountsDownThenMakesItsRegionThenScans) {
    ControllerWorld w;
    RadioAircraft* bandit = w.aircraft(28, 2, "Fulcrum1", north(20), 2);
    // The region comes after startupTicks() + 1 periods, (4 + 1) x 12 = 60 s, and the first scan
    // one period later at 72 s. The times below sit just before and just after these points.
    EXPECT_EQ(w.fc.startupTicks(), 4);
    w.runTo(w.start + 59.9);
    EXPECT_EQ(w.fc.searchRegion(), nullptr);
    w.runTo(w.start + 60.05);
    ASSERT_NE(w.fc.searchRegion(), nullptr);
    EXPECT_FLOAT_EQ(w.fc.searchRegion()->radius, 55620.0f);
    w.runTo(w.start + 71.9);
    EXPECT_TRUE(w.fc.calls().empty());
    w.toScan(1);
    EXPECT_EQ(w.calls(bandit, true), 1);
    EXPECT_EQ(w.phraseCount("VECTOR_TO_AIRCRAFT_MESSAGE"), 1);
    EXPECT_EQ(w.fc.contact(0).entityId, bandit->descriptor()->id);
}

TEST(FlightController, SessionPlayersLengthenThePeriod) {
    ControllerWorld w;
    RadioAircraft* bandit = w.aircraft(28, 2, "Fulcrum1", north(20), 2);
    theMultiplayerGameManager->setInSession(true);
    for (int p = 1; p <= 16; ++p) theMultiplayerGameManager->setPlayerName(p, "P" + std::to_string(p));
    // Activated again once the session and its 16 names are set, so that the schedule takes them
    // into account. Times now count from t0, not from w.start.
    w.fc.activate();
    const double t0 = w.handler->getSimTime();
    EXPECT_DOUBLE_EQ(w.fc.period(), 28.0);
    EXPECT_EQ(w.fc.startupTicks(), 1);
    // The same rule with the longer period: the region comes at (1 + 1) x 28 = 56 s, not at 28,
    // and the first scan at 84 s.
    w.runTo(t0 + 28.05);
    EXPECT_EQ(w.fc.searchRegion(), nullptr);
    w.runTo(t0 + 56.05);
    EXPECT_NE(w.fc.searchRegion(), nullptr);
    EXPECT_TRUE(w.fc.calls().empty());
    w.runTo(t0 + 84.05);
    EXPECT_EQ(w.calls(bandit, true), 1);
    // The manager is a global, so the session is switched off rather than left on for later tests.
    theMultiplayerGameManager->setInSession(false);
}

namespace {
// Kept outside the action because clone() makes a fresh object, and a list held inside would be
// split between the copies.
std::vector<std::string> announced;
class Announcements : public RegistrationAction {
public:
    void run(const GameEventRecord& e) override {
        // Records of other types give a null pointer here and are skipped.
        if (auto* a = dynamic_cast<const SpeechAnnouncementRecord*>(&e)) announced.push_back(a->wave);
    }
    RegistrationAction* clone() const override { return new Announcements; }
};
// Reads a data file from the source tree byte for byte; a missing file gives an empty string.
std::string readSound(const char* name) {
    std::ifstream f(std::string(VEXA_SOURCE_DIR "/data/sound/") + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
}  // namespace

// The shipped phrase data: the vector names the controller, the player's flight, the bearing
// from the player, the range and the contact's height, in the controller's voice.
TEST(FlightController, AVectorSpeaksTheShippedWordsInTheControllerVoice) {
    // Emptied first so that phrases loaded earlier cannot mix with the shipped ones. The
    // properties are read once both files are parsed.
    clearPhraseDictionaries();
    parsePhraseTemplates(readSound("PhraseTemplates.trx"));
    parsePhraseParticles(readSound("PhraseParticalsData.trx"));
    MissionSoundsManager::instance().readPhraseProperties();
    {
        ControllerWorld w;
        w.flight(1, 1, {w.player});
        // Due east at 20.2 miles, which must be spoken as deg90 and for20; the height of 6000 is
        // spoken as height15.
        RadioAircraft* bandit = w.aircraft(28, 2, "Fulcrum1", Vec3(kPlayer.x + 20.2f * kMile, kPlayer.y, 6000), 2);
        w.flight(9, 7, {bandit});
        SimRegistration r(SpeechAnnouncementRecord::kEventId);
        r.setAction(new Announcements);
        w.handler->addListener(r);
        // Cleared right before the scan, so the list holds only what this vector says.
        announced.clear();
        w.toScan(1);
        ASSERT_EQ(w.calls(bandit, true), 1);
        const std::string v = "Stitched\\Controller_US\\rd_";
        const std::vector<std::string> words = {v + "buckeye", v + "austin", v + "bandit",
                                                v + "deg90",   v + "for20",  v + "height15"};
        // Compares order and number as well as the words, so an extra or swapped word fails.
        EXPECT_EQ(announced, words);
    }
    // The world has already gone out of scope. Emptying the phrases and reading the properties
    // again keeps the shipped data out of later tests.
    clearPhraseDictionaries();
    MissionSoundsManager::instance().readPhraseProperties();
}

TEST(FlightController, RangeBearingAndTypeHelpers) {
    // Ranges go down to a multiple of 5, but not below 1: 19.9 gives 15 and 1.01 gives 1. Too near
    // (0.9) or too far (36.01) gives -1.
    struct {
        double miles;
        int said;
    } ranges[] = {{0.9, -1}, {1.01, 1}, {10.5, 10}, {11.5, 10}, {19.9, 15}, {35.9, 35}, {36.01, -1}};
    for (const auto& r : ranges) EXPECT_EQ(FlightController::rangeInMiles(r.miles * 1854.0), r.said) << r.miles;
    // Rounds down to a ten, and a result of 0 is given as 360: 9.9 becomes 0 and so 360, while 355
    // becomes 350.
    EXPECT_EQ(FlightController::roundToTens(5), 360);
    EXPECT_EQ(FlightController::roundToTens(9.9), 360);
    EXPECT_EQ(FlightController::roundToTens(19.9), 10);
    EXPECT_EQ(FlightController::roundToTens(355), 350);
    const Pose level(Vec3(10, 10, 0), EulerAngles());
    // 1000 to the east gives 90; the height difference of 500 plays no part.
    EXPECT_NEAR(FlightController::bearingDegrees(level, Vec3(1010, 10, 500)), 90.0f, 0.5f);
    EXPECT_NEAR(FlightController::bearingDegrees(level, Vec3(-990, 10, 0)), 270.0f, 0.5f);
    EXPECT_NEAR(FlightController::bearingDegrees(level, Vec3(10, -990, 0)), 180.0f, 0.5f);
    // Seen from (10, 10) the origin lies at 225 degrees, yet the result is 0: an all-zero position
    // gets no real bearing.
    EXPECT_NEAR(FlightController::bearingDegrees(level, Vec3(0, 0, 0)), 0.0f, 0.01f);

    LifeSession s;
    // The word comes from the name, without regard to case or what follows the model: "uh-60a"
    // gives UH60. An unknown name falls back to AIRTARGET, or to LARGEAIRCRAFT for type 3 with
    // code 212, as for An-12.
    struct {
        int type, code;
        const char* name;
        const char* word;
    } kinds[] = {{2, 0, "Mi8-Hip", "MI8"},   {2, 0, "Lynx", "AIRTARGET"},   {2, 0, "uh-60a", "UH60"},
                 {3, 160, "Su-22M", "SU22"}, {3, 160, "MiG-23", "MIG23"},   {3, 210, "MiG-17", "MIG17"},
                 {3, 212, "IL-76", "IL76"},  {3, 212, "An-12", "LARGEAIRCRAFT"}, {28, 999, "B707 tanker", "B707"},
                 {28, 999, "Drone", "AIRTARGET"}};
    int seq = 1;
    for (const auto& k : kinds) {
        CEntity* e = s.add(k.type, seq++);
        e->descriptor()->typeCode = k.code;
        e->descriptor()->setName(k.name, int(strlen(k.name)));
        EXPECT_EQ(FlightController::aircraftTypeWord(e), k.word) << k.name;
    }
}

TEST(FlightController, FullCallThenShortOnEveryFifthScanOrAfterSixMiles) {
    ControllerWorld w;
    // Just past the 36-mile limit that rangeInMiles also keeps, so the first scan has nothing to
    // say about it.
    RadioAircraft* far = w.aircraft(28, 2, "Fulcrum1", north(36.01f), 2);
    RadioAircraft* near = w.aircraft(28, 3, "Fishbed1", north(-20), 2);
    w.flight(5, 5, {far});   // Ford
    w.flight(6, 6, {near});  // Olds
    w.toScan(1);
    // Beyond 35 miles the slot is kept but nothing is said.
    EXPECT_EQ(w.calls(far, true) + w.calls(far, false), 0);
    EXPECT_EQ(w.calls(near, true), 1);
    w.place(far, north(29));
    w.toScan(2);
    // The silent first scan already used up the full call, so the first words about this contact
    // are a short one.
    EXPECT_EQ(w.calls(far, false), 1);
    EXPECT_EQ(w.calls(far, true), 0);
    // The near one stays put: recalled at the fifth scan after its call, not before.
    w.toScan(5);
    EXPECT_EQ(w.calls(near, false), 0);
    // Called at scan 1, so the fifth scan after it is 1 + 5 = 6.
    w.toScan(6);
    EXPECT_EQ(w.calls(near, false), 1);
    // 5.9 miles of change is not enough, 6 is.
    w.place(near, north(-20 + 5.9f));
    w.toScan(7);
    EXPECT_EQ(w.calls(near, false), 1);
    w.place(near, north(-20 + 6.05f));
    w.toScan(8);
    // Only two scans have passed since the call at scan 6, so it is the distance that brings this
    // one.
    EXPECT_EQ(w.calls(near, false), 2);
}

TEST(FlightController, OneContactPerCallsignAndNoneLowOrWhileThePlayerIsLow) {
    ControllerWorld w;
    RadioAircraft* a = w.aircraft(28, 2, "Ford1", north(10), 2);
    RadioAircraft* b = w.aircraft(28, 3, "Ford2", north(12), 2);
    RadioAircraft* low = w.aircraft(28, 4, "Olds1", north(8, 170), 2);
    // The last argument is the side: 1 is the player's, 2 the enemy's.
    RadioAircraft* friendOne = w.aircraft(28, 5, "Dodge1", north(5), 1);
    w.flight(5, 5, {a, b});
    w.flight(6, 6, {low});
    w.flight(4, 4, {friendOne});
    w.toScan(1);
    // Either of the two may be chosen, so only the sum is checked.
    EXPECT_EQ(w.calls(a, true) + w.calls(b, true), 1);
    EXPECT_EQ(w.calls(low, true), 0);
    EXPECT_EQ(w.calls(friendOne, true), 0);
    // 175 m above raised ground is still too low.
    w.terrain.height = 1000.0f;
    // 1170 - 1000 = 170 above the ground, as low as in the first scan despite the greater absolute
    // height.
    w.place(low, north(8, 1170));
    w.place(w.player, Vec3(kPlayer.x, kPlayer.y, 3000));
    w.toScan(2);
    EXPECT_EQ(w.calls(low, true), 0);
    // The player on the ground hears nothing at all.
    w.fc.clearCalls();
    w.place(w.player, Vec3(kPlayer.x, kPlayer.y, 1020));
    // Now 2000 above the ground, so the bandit's own height no longer keeps it silent; only the
    // player, 20 above the ground, does.
    w.place(low, north(8, 3000));
    // Runs scans 3 to 8, enough for a repeat call as well as a first one.
    w.toScan(8);
    EXPECT_TRUE(w.fc.calls().empty());
}

TEST(FlightController, DescribesAContactForTheSessionText) {
    ControllerWorld w;
    // 400 m is about 0.2 miles. The text still gives a range of 1, where rangeInMiles would give
    // -1, and the unknown name becomes "target".
    RadioAircraft* close = w.aircraft(28, 2, "Drone", Vec3(kPlayer.x + 400, kPlayer.y, 3000), 2);
    w.toScan(1);
    std::string type = "unset";
    int range = -5, bearing = -5;
    w.fc.describeContact(close->descriptor()->id.packed(), type, range, bearing);
    EXPECT_EQ(type, "target");
    EXPECT_EQ(range, 1);
    EXPECT_EQ(bearing, 90);
    // A missing entity leaves the values alone.
    w.fc.describeContact(EntityId(28, 999).packed(), type, range, bearing);
    EXPECT_EQ(range, 1);
}

TEST(FlightController, ActivationKeepsOneTimerOfEachKind) {
    ControllerWorld w;
    // The constructor has already activated the controller, so this count includes its timers.
    const size_t running = w.handler->pendingCount();
    w.fc.activate();
    EXPECT_EQ(w.handler->pendingCount(), running);
    // A timer left behind by deactivate() would raise the count with each round.
    for (int mission = 0; mission < 3; ++mission) {
        w.fc.deactivate();
        w.fc.activate();
    }
    EXPECT_EQ(w.handler->pendingCount(), running);
    w.fc.deactivate();
    // The controller holds two timers while active, and deactivate() removes both.
    EXPECT_EQ(w.handler->pendingCount(), running - 2);
}

// --- tally calls -----------------------------------------------------------------------------

namespace {
// A world for tally calls alone: the flight controller is stopped, and the static record of
// aircraft already called is emptied so that earlier tests cannot silence a bandit here.
struct TallyWorld : RadioWorld {
    TallyWorld() {
        theFlightController->deactivate();
        TallyManager::forgetCalls();
        own = flight(1, 1, {player});
    }
    // Returns how many tally calls one pass makes, as a difference because phraseCount() keeps
    // adding up. Each pass uses a new TallyManager, so what was already called has to outlast the
    // object.
    int run() {
        const int before = phraseCount("TALLY_MESSAGE");
        frame(100);
        TallyManager t;
        t.execute();
        return phraseCount("TALLY_MESSAGE") - before;
    }
    // Makes an enemy in a flight of its own. seq must differ within a world, since the id, name
    // and flight number come from it: 2 gives Bandit2 in flight 12.
    RadioAircraft* bandit(int seq, const Vec3& at) {
        RadioAircraft* b = aircraft(28, seq, ("Bandit" + std::to_string(seq)).c_str(), at, 2);
        flight(10 + seq, 7, {b});
        return b;
    }
    Formation* own = nullptr;
};
// 50000 m east of the player, about 27 miles and far outside tally range.
const Vec3 kFar(150000, 100000, 3000);
}  // namespace

TEST(TallyCalls, EachBanditComingNearIsCalledOnce) {
    TallyWorld w;
    RadioAircraft* b1 = w.bandit(2, kFar);
    RadioAircraft* b2 = w.bandit(3, kFar);
    EXPECT_EQ(w.run(), 0);
    w.place(b1, Vec3(kPlayer.x + 1000, kPlayer.y, 3000));
    w.place(b2, Vec3(kPlayer.x, kPlayer.y + 1500, 3000));
    EXPECT_EQ(w.run(), 2);
    ASSERT_NE(TallyManager::getTallyEntity(), nullptr);
    // Both were called in the same pass, and which one is remembered is left open.
    EXPECT_TRUE(TallyManager::getTallyEntity() == b1 || TallyManager::getTallyEntity() == b2);
    EXPECT_EQ(w.run(), 0);
    w.place(b1, kFar);
    EXPECT_EQ(w.run(), 0);
    w.place(b1, Vec3(kPlayer.x + 1000, kPlayer.y, 3000));
    // Flying away and coming back does not earn a second call; both aircraft stay in the record.
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(TallyManager::calledOut().at(1).size(), 2u);
}

TEST(TallyCalls, SlowGroundedFriendlyAndCargoAircraftAreNotCalled) {
    TallyWorld w;
    // Nearer than the 1000 m at which a bandit is called above, so each aircraft here stays silent
    // for its own reason and not for its distance.
    const Vec3 near(kPlayer.x + 800, kPlayer.y, 3000);
    RadioAircraft* heli = w.aircraft(2, 2, "Hind1", near, 2);
    heli->model->speed = 5.0f;
    w.flight(12, 7, {heli});
    RadioAircraft* landed = w.bandit(3, near);
    landed->model->onGround = 1.0f;
    RadioAircraft* cargo = w.bandit(4, near);
    cargo->descriptor()->typeCode = 212;
    // An enemy in range that belongs to no flight, which also leaves it uncalled.
    RadioAircraft* loner = w.aircraft(28, 5, "Loner", near, 2);
    RadioAircraft* friendly = w.bandit(6, near);
    // bandit() creates it on side 2, so the side is changed afterwards.
    friendly->descriptor()->side = 1;
    (void)loner;
    EXPECT_EQ(w.run(), 0);
}

TEST(TallyCalls, AFlightWithoutMembersHasNobodyToCall) {
    TallyWorld w;
    // The player was the only member, so the flight remains but has nobody in it, while the bandit
    // below is well within range.
    w.own->setMember(0, nullEntityId);
    w.bandit(2, Vec3(kPlayer.x + 1000, kPlayer.y, 3000));
    EXPECT_EQ(w.run(), 0);
}
