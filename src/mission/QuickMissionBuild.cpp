// QuickMissionGenerator: building the flyable mission from the settings, the flights and the
// template missions.
#include <cmath>

#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "mission/QuickMissionGenerator.h"
#include "platform/crt.h"
#include "radio/TowersManager.h"
#include "tables/TablesManager.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kApproachDistance = 37080.0f;  // 20 nautical miles of 1854 m
constexpr float kWaypointAgl = 1523.9257f;     // 5000 ft

// Ties a theatre, as named in the mission's TerrainPtr, to the settings sections that hold its
// blue and red base coordinates.
struct BaseSections {
    const char* theatre;
    const char* blue;
    const char* red;
};
const BaseSections kBaseSections[] = {
    {"LasVegas", "Nellis", "NellisRedBase"},  {"Grand Canyon", "Nellis", "NellisRedBase"},
    {"Iraq", "BaghdadMuthenna", "Balad"},     {"Vietnam", "HoaLac", "GiaLamBase"},
    {"Germany", "Landsberg", "Erding"},
};

// Symbolic places for the flight plans; buildMission turns them into coordinates once the
// reference point and both bases are known.
enum class At { Blue, RefXMinus1000, Ref, BlueApproach, BlueLineup, RefYPlus5000, RefXMinus5000, RefXPlus5000,
                RedApproach, RedLineup };
// One waypoint of a flight plan; stage is written as both the waypoint's Name and its Stage.
struct PlanRow {
    At at;
    const char* stage;
    float timeToNext;
};
// Row order becomes the waypoint order. An approach row is dropped when its base has no tower in
// this theatre.
const PlanRow kBluePlan[] = {{At::Blue, "TakeOff", 100},       {At::RefXMinus1000, "General", 100},
                             {At::Ref, "Attack", 100},         {At::BlueApproach, "General", 100},
                             {At::BlueLineup, "Landing", 100}};
const PlanRow kRedPlan[] = {{At::RefYPlus5000, "TakeOff", 200},  {At::RefXMinus5000, "Allert", 200},
                            {At::Ref, "Attack", 200},            {At::RefXPlus5000, "General", 200},
                            {At::RedApproach, "General", 300},   {At::RedLineup, "Landing", 300}};

// Brings an angle into the range above -180 up to and including 180: 190 becomes -170, and -180
// becomes 180.
float wrapDegrees(float d) {
    while (d > 180.0f) d -= 360.0f;
    while (d <= -180.0f) d += 360.0f;
    return d;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

float sectionValue(const char* section, const std::string& key, int def) {
    return float(readSimSettingInt(section, key.c_str(), def, 0));
}
}  // namespace

// X comes first in the arctangent, so 0 points along +Y and angles grow towards +X: from (0, 0) to
// (1000, 0) is 90. Height plays no part.
float bearingDegrees(const Vec3& from, const Vec3& to) {
    // Both differences: a one-argument arctangent would fold half the directions over.
    const double d = std::atan2(double(to.x - from.x), double(to.y - from.y)) * 180.0 / kPi;
    return wrapDegrees(float(d));
}

void offsetX(Vec3& position, float distance) { position.x += distance; }

// Steps back from the nearest tower against the runway heading, so that a plane flying on from
// there arrives along the runway. With heading 90 the point lies 37080 m lower in X and Y is
// unchanged. Z stays the tower's, and buildMission takes its waypoint height from it. On false,
// out is left untouched.
bool QuickMissionGenerator::approachPoint(const Vec3& position, Vec3& out) {
    const std::string theatre = text(table("Mission"), "TerrainPtr", 0);
    if (!theTowersManager) return false;
    const AirbaseTower* tower = theTowersManager->findNearestTower(position.x, position.y, position.z, theatre);
    // The search falls back to the first tower when the theatre has none: that is no tower
    // of this base.
    if (!tower || !MissionLoader::NoCaseLess::equal(tower->terrainName(), theatre)) return false;
    const double heading = double(tower->runwayHeading()) * kPi / 180.0;
    out = tower->position();
    out.x -= kApproachDistance * float(std::sin(heading));
    out.y -= kApproachDistance * float(std::cos(heading));
    return true;
}

// Builds in two phases. Template names are settled first, and if there are any the mission is
// saved and closed so that a target template can be opened for its position, then reopened. After
// that the reference point places sites, planes and waypoints, and the result is saved under the
// same name. False after the first save means the final save failed, with the edits still in the
// tables.
bool QuickMissionGenerator::buildMission(const std::string& fileName) {
    TablesManager* t = tables();
    if (!t) return false;
    const std::string theatre = text(table("Mission"), "TerrainPtr", 0);

    // Template names come from the file: they are looked up only inside the missions folder.
    std::vector<std::string> templates;
    {
        const int32_t tm = table("TemplateMission");
        for (int32_t i = 0; i < t->recordCount(tm); ++i) {
            std::string name = text(tm, "TemplateMissionName", i);
            const std::string path = inMissionsDirectory(name);
            // A name that is refused or has no file is replaced by one made from its key and the
            // theatre. The new name goes into both the list and the table, so the save below keeps
            // it; whether that file exists is checked only when it is opened.
            if (path.empty() || !fileExists(path)) name = "QME_" + templateKey(name) + theatre + ".pms";
            templates.push_back(name);
            t->setStringByName(tm, "TemplateMissionName", i, name);
        }
    }
    const float range = real(table("Mission"), "MissionVar1", 0) * kMetresPerNauticalMile;

    Vec3 ref, blue, target, red;
    std::string target1, target2;
    bool anyTargetTemplate = false;
    if (!templates.empty()) {
        // The file is read back below: when it could not be written, reopening would lose
        // every edit, so the build stops with the tables as they are.
        if (!saveMissionFile(fileName)) return false;
        // The mission has to be closed first, because the template is read through the same table
        // names, such as Entity.
        closeMissionFile();
        std::string first;
        for (const std::string& name : templates)
            if (startsWith(name, "QME")) {
                // Any QME template counts here, even one whose file is not found later; it decides
                // the pass or fail terms of the red planes. Only the first one is opened for a
                // position.
                anyTargetTemplate = true;
                if (first.empty()) first = name;
            }
        if (anyTargetTemplate) {
            const std::string path = inMissionsDirectory(first);
            if (!path.empty() && fileExists(path)) {
                openMissionFile(path);
                const int32_t e = table("Entity");
                if (t->recordCount(e) > 0) {
                    // The template's first entity alone gives the reference point and the first
                    // target name.
                    ref = Vec3(real(e, "X", 0), real(e, "Y", 0), real(e, "Z", 0));
                    target1 = text(e, "Name", 0);
                }
                closeMissionFile();
            } else {
                missionLog("target template " + first + " not found in the missions folder; no target reference");
            }
        }
        openMissionFile(fileName);
    }

    // Looked up only now, after the files were closed and reopened, so that the handles belong to
    // the tables in use from here on.
    const int32_t mission = table("Mission"), entity = table("Entity"), path = table("Path"),
                  waypoint = table("Waypoint"), ext = table("UserMissionExt");
    const char* blueSection = "";
    const char* redSection = "";
    for (const BaseSections& b : kBaseSections)
        if (theatre == b.theatre) {
            blueSection = b.blue;
            redSection = b.red;
        }
    // The first hangar point stands for the whole base; the numbers are the defaults passed for a
    // missing setting.
    blue = Vec3(sectionValue(blueSection, "HangarPtX0", 298066), sectionValue(blueSection, "HangarPtY0", 219044), 0);
    red = Vec3(sectionValue(redSection, "HangarPtX0", 219044), sectionValue(redSection, "HangarPtY0", 219044), 0);
    const float lineupZ = sectionValue(blueSection, "LineupLocZ", 0);

    // All zeros means no template gave a position. The reference is then put the mission range
    // away from the blue base along +X, and the target is the same point.
    if (ref.x == 0.0f && ref.y == 0.0f && ref.z == 0.0f) {
        ref = blue;
        offsetX(ref, range);
        target = ref;
    } else {
        const Vec3 d = ref - blue;
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The target lies in the direction of the reference but exactly the range away: with d =
        // (3000, 4000, 0), len is 5000, and a range of 10000 gives blue + (6000, 8000, 0). The
        // test on len avoids dividing by zero when the reference sits on the base.
        target = len > 0.0f ? blue + Vec3(d.x * range / len, d.y * range / len, d.z * range / len) : blue;
    }

    for (int32_t i = 0; i < t->recordCount(entity); ++i) {
        const std::string name = text(entity, "Name", i);
        if (!startsWith(name, "SAM") && !startsWith(name, "AAA")) continue;
        // The offset uses the record number in the whole table, so no two sites share a spot:
        // record 3 stands 300 further in both X and Y.
        t->setFloatByName(entity, "X", i, ref.x + 100.0f * float(i));
        t->setFloatByName(entity, "Y", i, ref.y + 100.0f * float(i));
    }

    // The two flags choose how the sides meet. With var2 both face each other; with only var3 blue
    // faces the target, which is turned away; with neither, the target faces blue, which is turned
    // away.
    const bool var2 = flag(mission, "MissionVar2", 0), var3 = flag(mission, "MissionVar3", 0);
    float blueHeading = bearingDegrees(blue, target);
    if (!(var2 || var3)) blueHeading = wrapDegrees(blueHeading + 180.0f);
    float targetHeading = bearingDegrees(target, blue);
    if (!(var2 || !var3)) targetHeading = wrapDegrees(targetHeading + 180.0f);

    while (t->recordCount(path) > 0) t->deleteRecord(path, 0);
    while (t->recordCount(waypoint) > 0) t->deleteRecord(waypoint, 0);

    const bool a2a = flag(ext, "IsAirToAir", 0), a2g = flag(ext, "IsAirToGround", 0);
    // Counts the blue planes parked so far and so picks the next parking point.
    int slot = 0;
    for (int32_t i = 0; i < t->recordCount(entity); ++i) {
        const std::string name = text(entity, "Name", i);
        if (!startsWith(name, "Plane")) continue;
        // The search starts behind "Plane_", so the second underscore ends the callsign: in
        // "Plane_AUSTIN_1" it is at 12, and substr(6, 6) gives "AUSTIN". Without one, the rest of
        // the name is taken.
        const size_t end = name.find('_', 6);
        const std::string callsign = name.size() > 6 ? name.substr(6, end == std::string::npos ? end : end - 6) : "";
        float agl = real(entity, "AGL", i);
        const bool isBlue = isBlueCallsign(callsign);
        Vec3 pose = blue;
        float heading = blueHeading;
        if (!isBlue) {
            pose = target;
            heading = targetHeading;
            // Lifts low red planes to 2000, so they never take the ground branch below, which
            // reads only blue base points. Written as a negation, the test also catches a value
            // that is not a number.
            if (!(agl > 1500.0f)) agl = 2000.0f;
            t->setStringByName(entity, "PassFailTerms", i, anyTargetTemplate ? "Don't Care" : "Must Destroy");
        }
        if (agl > 0.0f) {
            t->setFloatByName(entity, "X", i, pose.x + 100.0f * float(i));
            t->setFloatByName(entity, "Y", i, pose.y + 100.0f * float(i));
            // Planes are stepped in height as well as sideways: record 2 with lineupZ 600 and AGL
            // 1000 gets Z 1800.
            t->setFloatByName(entity, "Z", i, 100.0f * float(i) + lineupZ + agl);
            t->setFloatByName(entity, "Heading", i, heading);
        } else {
            // The first four planes use the hangar points 0 to 3, later ones the taxi points
            // counted from 0 again: slot 5 reads ToTaxiPtX1.
            const std::string prefix = slot < 4 ? "HangarPt" : "ToTaxiPt";
            const std::string number = std::to_string(slot < 4 ? slot : slot - 4);
            if (isBlue) ++slot;
            t->setFloatByName(entity, "X", i, sectionValue(blueSection, prefix + "X" + number, 0));
            t->setFloatByName(entity, "Y", i, sectionValue(blueSection, prefix + "Y" + number, 0));
            t->setFloatByName(entity, "Heading", i, sectionValue(blueSection, prefix + "Hdg" + number, 220));
            t->setFloatByName(entity, "Z", i, lineupZ);
        }
        // Starts from the aircraft name and not from the old LoadoutPtr, so building again does
        // not pile up suffixes. With both flags or neither, the plain name stays.
        std::string loadout = text(entity, "BaseObjectPtr", i);
        if (a2a && !a2g) loadout += "_AA";
        else if (a2g && !a2a) loadout += "_AG";
        t->setStringByName(entity, "LoadoutPtr", i, loadout);
    }

    const int32_t members = table("FormationMember");
    // Targets for the first two callsigns are collected from the flights after them. If the
    // template already gave target1, the first member found becomes target2.
    for (int c = 2; c < kCallsignCount; ++c) {
        bool done = false;
        for (int32_t r = findFirst(members, "FormationNamePtr", kCallsigns[c]); r >= 0 && !done;
             r = findFirst(members, "FormationNamePtr", kCallsigns[c], r + 1)) {
            const std::string member = text(members, "EntityNamePtr", r);
            if (target1.empty()) {
                target1 = member;
            } else if (target2.empty()) {
                target2 = member;
                done = true;
            }
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int32_t r = findFirst(members, "FormationNamePtr", kCallsigns[c]); r >= 0;
             r = findFirst(members, "FormationNamePtr", kCallsigns[c], r + 1)) {
            t->setStringByName(members, "Target1Ptr", r, target1);
            t->setStringByName(members, "Target2Ptr", r, target2);
        }

    const int32_t formations = table("Formation");
    Vec3 blueApproach, redApproach;
    const bool haveBlueApproach = approachPoint(blue, blueApproach);
    const bool haveRedApproach = approachPoint(red, redApproach);
    if (!haveBlueApproach || !haveRedApproach)
        missionLog("no airbase tower of " + theatre + " near a base; its approach waypoint is left out");
    // Each formation gets its own path under the name in its PathPtr, and the waypoints refer to
    // it by that same name.
    for (int32_t k = 0; k < t->recordCount(formations); ++k) {
        const std::string pathName = text(formations, "PathPtr", k);
        const int32_t p = t->addRecord(path);
        t->setStringByName(path, "Name", p, pathName);
        t->setBoolByName(path, "IsFlightPlan", p, true);
        const bool isBlue = isBlueCallsign(text(formations, "Name", k));
        const PlanRow* rows = isBlue ? kBluePlan : kRedPlan;
        const int count = isBlue ? int(std::size(kBluePlan)) : int(std::size(kRedPlan));
        // Grows only when a waypoint is written, so numbers have no gaps: a blue plan without its
        // approach gives Landing index 4.
        int index = 0;
        for (int j = 0; j < count; ++j) {
            Vec3 at;
            // Used by the rows that set no height of their own. The Z written below comes from
            // height, not from at.z, except for approach rows, which copy it.
            float height = 5000.0f;
            switch (rows[j].at) {
            case At::Blue: at = blue; break;
            case At::RefXMinus1000: at = Vec3(ref.x - 1000.0f, ref.y, 0); break;
            case At::Ref: at = ref; break;
            case At::RefYPlus5000: at = Vec3(ref.x, ref.y + 5000.0f, 0); break;
            case At::RefXMinus5000: at = Vec3(ref.x - 5000.0f, ref.y, 0); break;
            case At::RefXPlus5000: at = Vec3(ref.x + 5000.0f, ref.y, 0); break;
            case At::BlueApproach:
                // Inside the switch, continue moves on to the next plan row, before any waypoint
                // record is added.
                if (!haveBlueApproach) continue;
                at = blueApproach;
                break;
            case At::RedApproach:
                if (!haveRedApproach) continue;
                at = redApproach;
                break;
            case At::BlueLineup: at = blue; height = lineupZ; break;
            case At::RedLineup: at = red; height = lineupZ; break;
            }
            if (rows[j].at == At::BlueApproach || rows[j].at == At::RedApproach) height = at.z;
            const int32_t w = t->addRecord(waypoint);
            t->setStringByName(waypoint, "PathPtr", w, pathName);
            t->setLongByName(waypoint, "Index", w, ++index);
            t->setStringByName(waypoint, "Name", w, rows[j].stage);
            t->setStringByName(waypoint, "Stage", w, rows[j].stage);
            t->setFloatByName(waypoint, "AGL", w, kWaypointAgl);
            t->setBoolByName(waypoint, "AppearOnTSD", w, true);
            t->setFloatByName(waypoint, "TimeToNextWpt", w, rows[j].timeToNext);
            t->setFloatByName(waypoint, "X", w, at.x);
            t->setFloatByName(waypoint, "Y", w, at.y);
            t->setFloatByName(waypoint, "Z", w, height / kFeetPerMetre);
        }
    }
    return saveMissionFile(fileName);
}
