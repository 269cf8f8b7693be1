// QuickMissionGenerator: the eight flights, the offered aircraft and random missions.
#include <algorithm>

#include "kernel/SimHelpers.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "mission/QuickMissionGenerator.h"
#include "tables/TablesManager.h"

namespace {
// Order matters: randomizeFlight draws a red flight's type from the first three only, so Strike
// goes to blue flights alone.
const char* const kMissionTypes[4] = {"Navigate", "CAP", "CAS", "Strike"};
// In feet. Zero makes buildMission park the plane at the base; the red list has no zero.
const float kBlueHeights[4] = {0, 1000, 5000, 15000};
const float kRedHeights[3] = {1000, 5000, 15000};
const char* const kNonCombat[] = {"B-52", "B2",         "TU22",  "AWACS", "Air Force 1",
                                  "Boeing 707", "C-130", "C17", "Il76",  "KC135"};
const float kStartTimes[4] = {43200, 21600, 64800, 79200};
const float kRevivalDelays[5] = {0, 10, 20, 60, 1500};
const char* const kTheatres[4] = {"Iraq", "LasVegas", "Germany", "Vietnam"};

// Lets only the four known types through, both when reading and when writing; any other brain name
// becomes an empty string.
std::string brainOf(const std::string& missionType) {
    for (const char* m : kMissionTypes)
        if (missionType == m) return m;
    return std::string();
}

// buildMission finds planes by the "Plane_" start and cuts the callsign out between the
// underscores, so this form must not change on its own.
std::string planeName(const std::string& callsign, int n) { return "Plane_" + callsign + "_" + std::to_string(n); }
}  // namespace

// The plane count comes from the formation members; altitude, type and aircraft come from plane 1
// alone. Without members or without that plane, those three keep what the caller put in f. Opens
// the mission if needed, which writeFlight does not.
bool QuickMissionGenerator::readFlight(QuickFlight& f) {
    fillCallsignSides();
    ensureOpen();
    TablesManager* t = tables();
    if (!t) return false;
    f.planeCount = countMatches(table("FormationMember"), "FormationNamePtr", f.callsign);
    if (f.planeCount > 0) {
        const int32_t entity = table("Entity");
        const int32_t r = findFirst(entity, "Name", planeName(f.callsign, 1));
        if (r >= 0) {
            f.altitudeFeet = real(entity, "AGL", r) * kFeetPerMetre;
            f.missionType = brainOf(text(entity, "BrainPtr", r));
            f.aircraft = text(entity, "BaseObjectPtr", r);
        }
    }
    f.isBlue = isBlueCallsign(f.callsign);
    return true;
}

// Replaces the flight: its old formation, member and plane records are deleted before new ones are
// added. A count of zero therefore just removes the flight, and that is a success.
bool QuickMissionGenerator::writeFlight(const QuickFlight& f) {
    if (!_open) return false;
    TablesManager* t = tables();
    if (!t) return false;
    const bool isBlue = isBlueCallsign(f.callsign);
    const std::string side = sideOfCallsign(f.callsign);
    const int32_t formation = table("Formation"), members = table("FormationMember"), entity = table("Entity"),
                  sides = table("MissionSide");
    int32_t r = findFirst(formation, "Name", f.callsign);
    if (r >= 0) t->deleteRecord(formation, r);
    while ((r = findFirst(members, "FormationNamePtr", f.callsign)) >= 0) t->deleteRecord(members, r);
    // All four possible names are tried, whatever the old count was, so a flight that shrinks
    // leaves no planes behind.
    for (int n = 1; n <= 4; ++n)
        if ((r = findFirst(entity, "Name", planeName(f.callsign, n))) >= 0) t->deleteRecord(entity, r);

    // The limit matches the four names deleted above.
    const int count = std::min(f.planeCount, 4);
    if (count > 0) {
        r = t->addRecord(formation);
        t->setStringByName(formation, "Name", r, f.callsign);
        t->setStringByName(formation, "Description", r, f.callsign);
        t->setStringByName(formation, "PathPtr", r, f.callsign + "_path");
        t->setStringByName(formation, "PathColorPtr", r, side);
        t->setBoolByName(formation, "Controllable", r, true);
    }
    for (int n = 1; n <= count; ++n) {
        const std::string name = planeName(f.callsign, n);
        r = t->addRecord(members);
        t->setStringByName(members, "FormationNamePtr", r, f.callsign);
        t->setStringByName(members, "EntityNamePtr", r, name);
        t->setLongByName(members, "Position", r, n);
        // Red planes start with the lead of AUSTIN as first target; buildMission later sets
        // targets only for the first two callsigns.
        if (!isBlue) t->setStringByName(members, "Target1Ptr", r, "Plane_AUSTIN_1");

        r = t->addRecord(entity);
        t->setStringByName(entity, "Name", r, name);
        // Stored in metres, the reverse of the conversion in readFlight.
        t->setFloatByName(entity, "AGL", r, f.altitudeFeet / kFeetPerMetre);
        t->setStringByName(entity, "BrainPtr", r, brainOf(f.missionType));
        t->setStringByName(entity, "BaseObjectPtr", r, f.aircraft);
        t->setStringByName(entity, "Side", r, side);
        t->setLongByName(entity, "PlayerControllable", r, 1);
        t->setStringByName(entity, "LoadoutPtr", r, f.aircraft);
        t->setBoolByName(entity, "BrainControlled", r, true);
        t->setLongByName(entity, "AppearOnTSD", r, 1);

        // The lead of a red flight, and of the player's flight (its callsign compared without
        // regard to case, as the generator writes it in capitals), starts for its side.
        const bool player = MissionLoader::NoCaseLess::equal(f.callsign, "Austin");
        if (n == 1 && (!isBlue || player)) {
            const char* startSide = isBlue ? "Blue" : "Red";
            int32_t s = findFirst(sides, "Side", startSide);
            if (s < 0) {
                s = t->addRecord(sides);
                t->setStringByName(sides, "Side", s, startSide);
            }
            // There is one such field per side record, so among several red flights the lead of
            // the one written last stays.
            t->setStringByName(sides, "AircraftToStart", s, name);
        }
    }
    fillCallsignSides();
    // Comes after the refill so that the flag in f has the last word for this callsign, even when
    // the flight has no planes left.
    _callsignSides[f.callsign] = f.isBlue;
    return true;
}

// Can be called twice: with no array, or one that is too small, it sets count to the size needed
// and returns false; with enough room it fills the array and sets count to the number filled.
bool QuickMissionGenerator::listQmeObjects(QmeObjectInfo* objects, int& count) {
    TablesManager* t = tables();
    const int32_t qme = t ? t->findTable("QmeObjects") : 0;
    // The editor's lists hold at most this many: the first of them are offered, the rest left out.
    const int32_t records = t ? std::max(0, t->recordCount(qme)) : 0;
    const int32_t n = std::min<int32_t>(records, kMaxQmeObjects);
    if (!objects || count < n) {
        count = n;
        return false;
    }
    if (records > kMaxQmeObjects)
        missionLog("QmeObjects holds " + std::to_string(records) + " records, more than " + std::to_string(kMaxQmeObjects) +
                   "; the first " + std::to_string(kMaxQmeObjects) + " are offered");
    count = n;
    const int32_t base = t->findTable("BaseObject");
    for (int32_t i = 0; i < n; ++i) {
        QmeObjectInfo& o = objects[i];
        o.objectName = text(qme, "ObjectPtr", i);
        o.isControlled = flag(qme, "IsControled", i);
        o.isBlueForce = flag(qme, "IsBlueForce", i);
        o.isRedForce = flag(qme, "IsRedForce", i);
        // An object without a BaseObject record stays in the list with an empty display name.
        const int32_t b = findFirst(base, "Name", o.objectName);
        o.displayName = b >= 0 ? text(base, "DisplayName", b) : std::string();
    }
    return true;
}

void QuickMissionGenerator::randomizeFlight(QuickFlight& f) {
    std::vector<QmeObjectInfo> objects(kMaxQmeObjects);
    int m = kMaxQmeObjects;
    if (!listQmeObjects(objects.data(), m)) m = 0;
    const bool isBlue = isBlueCallsign(f.callsign);
    // AUSTIN gets 1 to 4 planes, other flights 0 to 4. With 0 the remaining fields stay as read.
    f.planeCount = f.callsign == "AUSTIN" ? randomBelow(4) + 1 : randomBelow(5);
    if (f.planeCount == 0) return;
    auto fits = [&](const QmeObjectInfo& o) { return o.isControlled && (isBlue ? o.isBlueForce : o.isRedForce); };
    // Drawn only when one fits: without one the draw would never end; the flight then keeps
    // its aircraft.
    if (std::none_of(objects.begin(), objects.begin() + m, fits)) {
        missionLog("no controlled object of the " + sideOfCallsign(f.callsign) + " side; flight " + f.callsign +
                   " keeps its aircraft");
    } else {
        // Draws from the whole list and repeats until one fits, which favours no fitting object by
        // its place in the list.
        int k = randomBelow(m);
        while (!fits(objects[size_t(k)])) k = randomBelow(m);
        f.aircraft = objects[size_t(k)].objectName;
    }
    // These aircraft only navigate, and they keep the altitude the flight had.
    if (std::find(std::begin(kNonCombat), std::end(kNonCombat), f.aircraft) != std::end(kNonCombat)) {
        f.missionType = "Navigate";
        return;
    }
    if (isBlue) {
        f.altitudeFeet = kBlueHeights[randomBelow(4)];
        f.missionType = kMissionTypes[randomBelow(4)];
    } else {
        f.altitudeFeet = kRedHeights[randomBelow(3)];
        f.missionType = kMissionTypes[randomBelow(3)];
    }
}

bool QuickMissionGenerator::randomizeMission(bool keepTerrain, int flightCount) {
    ensureOpen();
    QuickMissionSettings s;
    readSettings(s);
    s.aaaSites = randomBelow(4);
    s.samSites = randomBelow(4);
    if (s.name == "Untitled" || s.name.empty()) s.name = "Random";
    // Terrain is kept only on request and only when one is really set; an empty name or "[None]"
    // is drawn anew.
    if (!(keepTerrain && !s.terrain.empty() && s.terrain != "[None]")) s.terrain = kTheatres[randomBelow(4)];
    if (!keepTerrain || s.startTime == 0.0f) s.startTime = kStartTimes[randomBelow(4)];
    // buildMission reads this as the range in nautical miles.
    s.missionVar1 = randomCoin() ? 5.0f : 10.0f;
    s.kind = randomBelow(4) + 1;
    s.missionVar2 = randomCoin();
    s.missionVar3 = randomCoin();
    s.revivalCount = randomBelow(4);
    s.revivalDelay = kRevivalDelays[randomBelow(5)];
    s.weaponReload = randomCoin();
    writeSettings(s);
    // Flights beyond flightCount are left as they are.
    for (int i = 0; i < flightCount && i < kCallsignCount; ++i) {
        QuickFlight f;
        f.callsign = kCallsigns[i];
        // Reading first matters: randomizeFlight may leave the aircraft or altitude alone, and
        // writeFlight then writes back the values read here.
        readFlight(f);
        randomizeFlight(f);
        writeFlight(f);
    }
    // Old target templates go first, so repeated calls do not collect them; afterwards there is at
    // most one.
    for (const char* kind : kTargetKinds) removeTargetTemplate(kind);
    if (randomCoin()) addTargetTemplate(kTargetKinds[randomBelow(kTargetKindCount)]);
    return true;
}
