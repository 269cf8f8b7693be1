// The phrase keywords through the template language: ranges, heights, bearings, conditions and
// texts, and the variables of types, flights, stores, fuel, wind and boom steering.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MBrain/FormationsManager.h"
#include "MCockpit/Sms.h"
#include "RadioWorld.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"

namespace {
constexpr float kMile = 1854.0f;
// Metres in a foot. Cases given in feet are multiplied by it before placing, so 5000.5 ft becomes
// about 1524.1 m.
constexpr float kFoot = 1.0f / 3.281f;
// The cases rely on the player's aircraft already standing here and heading north. Targets are
// placed relative to this point, so another start position would shift the expected ranges and
// bearings.
const Vec3 kPlayer(100000, 100000, 3000);

struct KeywordWorld : RadioWorld {
    KeywordWorld() { theFlightController->deactivate(); }
    // Each call moves the simulation on before expanding, so a place() or a changed field made
    // just before it is what the keyword sees. The speaker may be null.
    std::string say(const std::string& text, CEntity* speaker) {
        frame(10);  // positions are read at the next simulation time
        std::string out;
        MissionSoundsManager::instance().expand(out, text, speaker);
        return out;
    }
    // Speaks as the player. To test with no speaker, pass nullptr to the two-argument form.
    std::string say(const std::string& text) { return say(text, player); }
};
}  // namespace

// Ranges round down to a marked word: 54.9 miles is FOR50, not the nearer 55. Below 5 miles the
// word is CLOSE_RANGE, while 0.5 and 55 miles have no word and give an empty text.
TEST(RadioKeywords, RangeHeightHeadingAndAltitudeWords) {
    KeywordWorld w;
    RadioAircraft* t = w.aircraft(28, 2, "Target", kPlayer, 2);
    struct {
        float miles;
        const char* word;
    } ranges[] = {{4.9f, "CLOSE_RANGE"}, {5.0f, "FOR5"}, {54.9f, "FOR50"}, {55.0f, ""}, {0.5f, ""}};
    for (const auto& r : ranges) {
        // Half a metre beyond the mark: the mile factor truncates a hair below whole miles.
        w.place(t, Vec3(kPlayer.x, kPlayer.y + r.miles * kMile + 0.5f, kPlayer.z));
        EXPECT_EQ(w.say("GET_ENTITY_DISTANCE(Target)"), r.word) << r.miles;
    }
    // Raised ground shows that height is counted from the terrain. The first case stands at 500 +
    // 1523.8 m, which from sea level would be about 6640 ft and no longer low.
    w.terrain.height = 500.0f;
    struct {
        float feet;
        const char* word;
    } heights[] = {{4999.5f, "LOW_ALTITUDE"},
                   {5000.5f, "HEIGHT_5_THOUSAND"},
                   {14999.5f, "HEIGHT_10_THOUSAND"},
                   {35000.5f, "HEIGHT_35_THOUSAND"},
                   {35001.5f, "HIGH"}};
    for (const auto& h : heights) {
        w.place(t, Vec3(kPlayer.x, kPlayer.y, 500.0f + h.feet * kFoot));
        EXPECT_EQ(w.say("GET_ENTITY_HEIGHT(Target)"), h.word) << h.feet;
    }
    const float deg = 3.14159265f / 180.0f;
    // The sign of the heading is dropped and the result goes up to the next 30: -45 and 45 both
    // give 60, and 0 gives 30. A wrap to 315 degrees would give another word.
    struct {
        float degrees;
        const char* word;
    } headings[] = {{-45, "60"}, {45, "60"}, {0, "30"}, {29.9f, "30"}, {-179, "180"}};
    for (const auto& h : headings) {
        w.place(t, kPlayer, h.degrees * deg);
        EXPECT_EQ(w.say("GET_ENTITY_HEADING(Target)"), h.word) << h.degrees;
    }
    w.terrain.height = 0.0f;
    // The first argument observes the second. 400 m (about 1312 ft) below is low and 300 m (about
    // 984 ft) below is still level, so the lower edge of the band lies between them.
    w.place(t, Vec3(kPlayer.x, kPlayer.y + 1000, kPlayer.z - 400));
    EXPECT_EQ(w.say("RELATIVE_ALTITUDE(Austin1, Target)"), "ALT_LOW");
    w.place(t, Vec3(kPlayer.x, kPlayer.y + 1000, kPlayer.z - 300));
    EXPECT_EQ(w.say("RELATIVE_ALTITUDE(Austin1, Target)"), "ALT_LEVEL");
    w.place(t, Vec3(kPlayer.x, kPlayer.y + 1000, kPlayer.z + 400));
    EXPECT_EQ(w.say("RELATIVE_ALTITUDE(Austin1, Target)"), "ALT_HIGH");
    // An unknown name gives "@", which vetoes the whole phrase. A range without a word gives an
    // empty text instead and merely drops out of the phrase.
    EXPECT_EQ(w.say("GET_ENTITY_DISTANCE(Nobody)"), "@");
    EXPECT_EQ(w.say("RELATIVE_ALTITUDE(Austin1, Nobody)"), "@");
}

TEST(RadioKeywords, ClockAndCompassDirections) {
    KeywordWorld w;
    RadioAircraft* t = w.aircraft(28, 2, "Target", kPlayer, 2);
    const float deg = 3.14159265f / 180.0f;
    // Hours round down in steps of 30 degrees, so 29 is still on the nose and 359 is eleven
    // o'clock. Compass degrees go to the nearest 30, so 75 gives 60, 76 gives 90, and north is
    // said as 360, not 0.
    struct {
        float bearing;
        const char* hours;
        const char* degrees;
    } cases[] = {{0, "ON_THE_NOSE!", "360"},        {29, "ON_THE_NOSE!", "30"},  {31, "RIGHT_1_OCLOCK!", "30"},
                 {75, "RIGHT_2_OCLOCK!", "60"},     {76, "RIGHT_2_OCLOCK!", "90"}, {180, "MIDDLE_6_OCLOCK!", "180"},
                 {359, "LEFT_11_OCLOCK!", "360"}};
    for (const auto& c : cases) {
        const float b = c.bearing * deg;
        // Straight behind is written out rather than computed, because 180 lies on the step
        // between two clock hours and a rounded sine could tip it to the wrong side.
        const Vec3 at = c.bearing == 180 ? Vec3(kPlayer.x, kPlayer.y - 5000, kPlayer.z)
                                         : Vec3(kPlayer.x + 5000 * std::sin(b), kPlayer.y + 5000 * std::cos(b), kPlayer.z);
        w.place(t, at);
        EXPECT_EQ(w.say("DIRECTION_AS_HOURS(Austin1, Target)"), c.hours) << c.bearing;
        EXPECT_EQ(w.say("ABS_DIRECTION_AS_DEGREES(Austin1, Target)"), c.degrees) << c.bearing;
    }
    // Heading east: north is off the left wing, and the compass direction stays north. A
    // missing observer is the player.
    w.place(w.player, kPlayer, 90 * deg);
    // The 200 m to the east puts the target at about 2.3 degrees, or 272.3 from the nose. That is
    // clear of the 270 mark where nine o'clock begins, and still rounds to north.
    w.place(t, Vec3(kPlayer.x + 200, kPlayer.y + 5000, kPlayer.z));
    EXPECT_EQ(w.say("DIRECTION_AS_HOURS(Nobody, Target)"), "LEFT_9_OCLOCK!");
    EXPECT_EQ(w.say("ABS_DIRECTION_AS_DEGREES(Nobody, Target)"), "360");
    w.place(t, Vec3(kPlayer.x + 5000, kPlayer.y, kPlayer.z));
    EXPECT_EQ(w.say("DIRECTION_AS_HOURS(Austin1, Target)"), "ON_THE_NOSE!");
    EXPECT_EQ(w.say("ABS_DIRECTION_AS_DEGREES(Austin1, Target)"), "90");
}

TEST(RadioKeywords, ConditionsTextsAndVariables) {
    KeywordWorld w;
    // Fixes the answer of the GROUND_TARGET cases below, both plain and negated.
    w.player->descriptor()->groundObject = 0;
    // An unknown condition gives nothing even when negated, so it does not count as false.
    // RANDOM_VALUE is given no choice or a single one, which keeps its answer fixed.
    struct {
        const char* text;
        const char* said;
    } cases[] = {
        // Branch words are joined as written: blanks between them, a comma would join.
        {"IF(TRUE YES ELSE NO)", "YES"},
        {"IF(FALSE YES ELSE NO MORE)", "NO MORE"},
        {"IF(TRUE, YES, ELSE, NO)", "YES,"},
        {"IF(FALSE, YES)", ""},
        {"IF(!TRUE, YES)", ""},
        {"IF(!GROUND_TARGET, YES)", "YES"},
        {"IF(GROUND_TARGET, YES)", ""},
        {"IF(NONSENSE, YES)", ""},
        {"IF(!NONSENSE, YES)", ""},
        {"IS(FRIENDLY)", "TRUE"},
        {"IS(ENEMY)", "FALSE"},
        {"IS_TWO_SEATER(Austin1)", "FALSE"},
        {"SPEAKER_IS(AWACS)", "FALSE"},
        {"SPEAKER_IS(ENTITY)", "TRUE"},
        {"RANDOM_VALUE()", ""},
        {"RANDOM_VALUE(ONLY)", "ONLY"},
        {"STR_CONTAINS(ABCD, BC)", "TRUE"},
        {"STR_CONTAINS(ABCD, bc)", "FALSE"},
        {"STR_LENGTH(ABCD)", "4"},
        {"STR_CONCAT(AB, CD)", "ABCD"},
        {"GET_VAR(Fresh)", ""},
        {"SET_VAR(Fresh, Value)", "Value"},
        {"GET_VAR(Fresh)", "Value"},
        {"INVOKE_PHRASE(%THIS, Austin1)", "Austin1"},
        {"INVOKE_PHRASE(%THIS, Nobody)", "@"},
    };
    // The table's order matters: Fresh is read before it is set, then read again in a later
    // expansion to show that the value outlives the one that set it.
    for (const auto& c : cases) EXPECT_EQ(w.say(c.text), c.said) << c.text;
    // The two keywords accept different codes: 214 satisfies IS_TWO_SEATER but not the
    // TARGET_TWO_SEATER condition, which 120 does satisfy. Sharing one list between them would
    // change what is said.
    w.player->descriptor()->typeCode = 214;
    EXPECT_EQ(w.say("IS_TWO_SEATER(Austin1)"), "TRUE");
    EXPECT_EQ(w.say("IF(TARGET_TWO_SEATER, TWO)"), "");
    w.player->descriptor()->typeCode = 120;
    EXPECT_EQ(w.say("IF(TARGET_TWO_SEATER, TWO)"), "TWO");
}

TEST(RadioKeywords, TypeFlightAndNameVariables) {
    KeywordWorld w;
    // The code picks the word within a type, as 350 and 351 do for type 10. A code without its own
    // word falls back to the type's general one, as 28/999 does with BANDIT, and a type without
    // any word vetoes.
    struct {
        int type, code;
        const char* word;
    } kinds[] = {{5, 250, "TANK"},     {6, 270, "APC"},      {5, 1, "VEHICLE"}, {10, 350, "AAA"},
                 {10, 351, "GUNDISH"}, {8, 0, "SAM"},        {12, 420, "BRIDGE"}, {13, 440, "RUNWAY"},
                 {15, 0, "VESSEL"},    {3, 180, "FULCRUM"},  {28, 999, "BANDIT"}, {2, 0, "HELICOPTER"},
                 {14, 0, "@"}};
    int seq = 10;
    // A fresh number keeps the entities apart. They share one name, so each is passed as the
    // speaker instead of being looked up.
    for (const auto& k : kinds) {
        RadioAircraft* e = w.aircraft(k.type, seq++, "Thing", kPlayer, 2);
        e->descriptor()->typeCode = k.code;
        EXPECT_EQ(w.say("%SUBTYPE", e), k.word) << k.type << "/" << k.code;
    }
    RadioAircraft* lead = w.aircraft(28, 2, "Ford1", kPlayer, 1);
    RadioAircraft* two = w.aircraft(28, 3, "Ford2", kPlayer, 1);
    w.flight(5, 5, {lead, two});
    EXPECT_EQ(w.say("%FORMATION_WITH_POSITION", two), "Ford2");
    EXPECT_EQ(w.say("%PLANE_FORMATION_POS", two), "TWO");
    EXPECT_EQ(w.say("%FORMATION", two), "Ford");
    EXPECT_EQ(w.say("GET_ENTITY_FORMATION_WITH_POS(Ford2)"), "Ford2");
    EXPECT_EQ(w.say("IS(LEADER)", lead), "TRUE");
    EXPECT_EQ(w.say("IS(LEADER)", two), "FALSE");
    // The player has been put in no flight here, so the question is vetoed rather than answered
    // FALSE.
    EXPECT_EQ(w.say("IS(LEADER)", w.player), "@");
    EXPECT_EQ(w.say("%FORMATION", w.player), "@");
    EXPECT_EQ(w.say("%THIS", two), "Ford2");
    EXPECT_EQ(w.say("%THIS", nullptr), "@");
    EXPECT_EQ(w.say("%CONTROLLED_AIRCRAFT", two), "Austin1");
    EXPECT_EQ(w.say("%FLIGHT_CONTROLLER_NAME"), "BUCKEYE");
    // The mission's name selects the controller's name. It is cleared again before the waypoint
    // cases.
    theMissionLoader->setMissionName("Vietnam");
    EXPECT_EQ(w.say("%FLIGHT_CONTROLLER_NAME"), "RED_CROWN");
    theMissionLoader->setMissionName("");
    // Waypoints 1 to 15 are spoken as plain numbers; the values just outside, 0 and 16, veto the
    // phrase.
    struct {
        int waypoint;
        const char* said;
    } waypoints[] = {{0, "@"}, {1, "1"}, {15, "15"}, {16, "@"}};
    for (const auto& c : waypoints) {
        theFlightController->setCurrentWaypoint(c.waypoint);
        EXPECT_EQ(w.say("%WAYPOINT"), c.said) << c.waypoint;
    }
    // A phrase that reads a missing entity is vetoed as a whole.
    EXPECT_NE(w.say("SAY %SUBTYPE", nullptr).find('@'), std::string::npos);
}

namespace {
class CountingStores : public StoresList {
public:
    // A code that was not set counts as zero and is not added to the map.
    int countWeapons(int32_t subtype) const override {
        auto it = counts.find(subtype);
        return it == counts.end() ? 0 : it->second;
    }
    CEntity* getSelectedStation() override { return selected; }
    std::map<int32_t, int> counts;
    // Not owned. Null stands for no weapon selected, on which %FOX_FIRE_TYPE vetoes.
    CEntity* selected = nullptr;
};
class CountingSms : public Sms {
public:
    StoresList& storesList() override { return stores; }
    CountingStores stores;
};
}  // namespace

TEST(RadioKeywords, StoresFuelWindAndBoomVariables) {
    KeywordWorld w;
    RadioAircraft* jet = w.aircraft(28, 2, "Jet", kPlayer, 1, true);
    CountingSms sms;
    // The cockpit now points at a local object that is destroyed before the world is, so null must
    // be put back before the test ends.
    jet->cockpit()->replaceSms(&sms);
    // Radar missiles are summed over codes: 2 of 600 and 1 of 610 make THREE_RADAR, while 570
    // counts as heat. Thirteen, tried next, has no number word and leaves the bare suffix.
    sms.stores.counts = {{600, 2}, {610, 1}, {570, 4}};
    EXPECT_EQ(w.say("%RADAR_MISSILE_COUNT", jet), "THREE_RADAR");
    EXPECT_EQ(w.say("%HEAT_MISSILE_COUNT", jet), "FOUR_HEAT");
    sms.stores.counts = {{600, 13}};
    EXPECT_EQ(w.say("%RADAR_MISSILE_COUNT", jet), "_RADAR");
    EXPECT_EQ(w.say("%FOX_FIRE_TYPE", jet), "@");
    RadioAircraft* plain = w.aircraft(28, 3, "Plain", kPlayer, 1);
    EXPECT_EQ(w.say("%RADAR_MISSILE_COUNT", plain), "");
    EXPECT_EQ(w.say("%FUEL_LOAD", plain), "");

    EngineComponent& engine = jet->cockpit()->engine();
    engine.setCapacity(6000.0f);
    engine.setFuel(3000.0f);
    // The boundary value itself belongs to the fuller word: 3000 of 6000 is FULL_TANK, one less is
    // HALF_TANK.
    EXPECT_EQ(w.say("%FUEL_LOAD", jet), "FULL_TANK");
    engine.setFuel(2999.0f);
    EXPECT_EQ(w.say("%FUEL_LOAD", jet), "HALF_TANK");
    jet->cockpit()->replaceSms(nullptr);

    ASSERT_NE(theTowersManager, nullptr);
    // Direction goes to the nearest 30 in three digits (5 becomes 360, 100 becomes 090) and speed
    // 12 is said as 10. A speed of 4 is no wind, and a direction of 400 vetoes.
    struct {
        int direction, speed;
        const char* said;
    } winds[] = {{265, 12, "WIND_DIR_270 WIND_SPEED_10"}, {265, 4, "NO_WIND"}, {5, 12, "WIND_DIR_360 WIND_SPEED_10"},
                 {100, 30, "WIND_DIR_090 WIND_SPEED_30"}, {400, 12, "@"}};
    for (const auto& c : winds) {
        // Setting each tower alike makes the answer independent of which one the keyword reads.
        for (int i = 0; i < theTowersManager->towerCount(); ++i) {
            theTowersManager->tower(i)->setWindDirection(c.direction);
            theTowersManager->tower(i)->setWindSpeed(c.speed);
        }
        EXPECT_EQ(w.say("%WIND", jet), c.said) << c.direction << "/" << c.speed;
    }

    // A manager is created only if none exists, and then owned here. The global is reset at the
    // end so that it does not outlive the object.
    std::unique_ptr<FormationsManager> own;
    if (!theFormationsManager) own.reset(theFormationsManager = new FormationsManager);
    EXPECT_EQ(w.say("%UP_DOWN_BOOMER", jet), "@");
    RadioAircraft* tanker = w.aircraft(28, 4, "Texaco", Vec3(kPlayer.x, kPlayer.y + 50, kPlayer.z + 10), 1);
    theFormationsManager->getTankers().add(tanker);
    EXPECT_EQ(w.say("%TANKER_ENTITY", jet), "Texaco");
    // The largest offset picks the axis: positive x is left, negative y forward, positive z down.
    // The number is in whole tens of feet, so 30.5 gives FEET3; 300 ft has no such word and leaves
    // the direction alone.
    struct {
        Vec3 feet;
        const char* said;
    } booms[] = {{Vec3(0, 0, 0), "STABALIZE"},
                 {Vec3(30.5f, 0, 5), " DIRECTION_LEFT FEET3"},
                 {Vec3(300, 0, 0), " DIRECTION_LEFT"},
                 {Vec3(-25.5f, 0, 0), " DIRECTION_RIGHT FEET2"},
                 {Vec3(5, -40.5f, 20), " DIRECTION_FORWARD FEET4"},
                 {Vec3(5, 0, 20.5f), " DIRECTION_DOWN FEET2"}};
    for (const auto& b : booms) {
        MissionSoundsManager::instance().playBoomerDirections(Vec3(b.feet.x * kFoot, b.feet.y * kFoot, b.feet.z * kFoot), tanker);
        std::string said;
        // Asks the registry directly, because expanding a text would strip the leading blank that
        // these answers carry.
        thePhraseKeywordRegistry->evaluateVariable(said, jet, "UP_DOWN_BOOMER");
        EXPECT_EQ(said, b.said) << b.feet.x << "," << b.feet.y << "," << b.feet.z;
    }
    // The list holds a pointer to an aircraft of this test's world, so it is taken out before that
    // world goes.
    theFormationsManager->getTankers().remove(tanker);
    if (own) theFormationsManager = nullptr;
}

// The sample data's launch call names the brevity word of the weapon selected, whatever it is.
TEST(RadioKeywords, TheSampleLaunchCallNamesTheSelectedWeapon) {
    // Binary mode keeps a carriage return at the line end, hence the trimming below. The test
    // depends on the sample file's own wording.
    std::ifstream file(VEXA_SOURCE_DIR "/data/sound/PhraseTemplates.trx", std::ios::binary);
    std::string line, call;
    // The text after the 19 characters of the name is the call; a later matching line replaces an
    // earlier one.
    while (std::getline(file, line))
        if (line.rfind("WEAPON_FIRE_MESSAGE", 0) == 0) call = line.substr(line.find_first_not_of(' ', 19));
    while (!call.empty() && (call.back() == '\r' || call.back() == ' ')) call.pop_back();
    // Also stops the test when the file could not be opened or holds no such line.
    ASSERT_FALSE(call.empty());
    KeywordWorld w;
    RadioAircraft* jet = w.aircraft(28, 2, "Jet", kPlayer, 1, true);
    CountingSms sms;
    jet->cockpit()->replaceSms(&sms);
    struct {
        int code;
        const char* said;
    } const weapons[] = {{570, "FOX2"}, {580, "FOX2"}, {600, "FOX3"}, {610, "FOX1"}, {590, "MAGNUM"}};
    int seq = 20;
    // Each weapon is a new entity made the selected station, so the same call must change its word
    // with the code alone.
    for (const auto& k : weapons) {
        RadioAircraft* weapon = w.aircraft(15, seq++, "Store", kPlayer, 1);
        weapon->descriptor()->typeCode = k.code;
        sms.stores.selected = weapon;
        EXPECT_EQ(w.say(call, jet), k.said) << call << " with weapon code " << k.code;
    }
    jet->cockpit()->replaceSms(nullptr);
}
