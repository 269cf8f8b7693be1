/*
 * Turns a text of key=value lines into the contents of a CockpitDisplayData. parseCockpitData
 * takes working copies of the HUD, engine and navigation blocks, edits them line by line and
 * stores them after the last line. Each key that is not a text field goes first to pageField,
 * which handles the MFD pages and gathers repeated records in PageLists; what it declines falls to
 * the list and number keys of the main loop. Some fields are written straight into the display
 * data during the loop, so a text rejected halfway can leave those changed.
 */
#include "CockpitRender/CockpitDataFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <utility>
#include <fstream>
#include <sstream>
#include <vector>

#include "MBrain/CockpitDisplayData.h"
#include "platform/log.h"

namespace {

// Degrees to radians: 90 in the text becomes about 1.5708.
constexpr float kRad = 3.14159265f / 180.0f;

// The whole string must be one finite number: "12abc" fails because strtod stops at the a, and
// "inf" and "nan" fail the isfinite test. Leading blanks pass, trailing ones do not. errno is
// cleared first because strtod sets it on a range error but never resets it.
bool number(const std::string& v, double& out) {
    if (v.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(v.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(out);
}

// Splits at commas and fails on the first bad item, so "1, 2" gives two values while "1,,2" and an
// empty string fail. One trailing comma is tolerated, as getline yields no item after it.
bool numbers(const std::string& v, std::vector<double>& out) {
    std::stringstream in(v);
    std::string item;
    out.clear();
    while (std::getline(in, item, ',')) {
        double d;
        if (!number(item, d)) return false;
        out.push_back(d);
    }
    return !out.empty();
}

// The carriage return is stripped too, because the file is read in binary mode and CRLF lines keep
// theirs. A string of blanks gives an empty one.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The MFD pages' fields: lists repeat their key, one record a line, a name last.
struct PageLists {
    std::vector<MfdFeed::RwrEmitter> rwr;
    std::vector<MfdFeed::StoresEntry> stores;
    std::vector<MfdFeed::Waypoint> route;
    std::vector<MfdFeed::HarmEmitter> harm;
    std::vector<MfdFeed::DataLinkContact> dataLink;
    std::vector<RadarContact> contacts;
    // Numbers as written in the text; they become flags after the last line.
    std::vector<int32_t> faults;
};

// Splits "a,b,c,NAME" into numbers and the text after the last expected number.
bool recordWithName(const std::string& v, size_t numbersWanted, std::vector<double>& out, std::string& name) {
    // Each number must be followed by a comma, so with three wanted "1,2,3" fails. Values are
    // appended to out without clearing it, so the caller passes an empty vector.
    size_t at = 0;
    for (size_t i = 0; i < numbersWanted; ++i) {
        const size_t comma = v.find(',', at);
        if (comma == std::string::npos) return false;
        double d;
        if (!number(trim(v.substr(at, comma - at)), d)) return false;
        out.push_back(d);
        at = comma + 1;
    }
    // Everything left is the name, commas included: "1,2,3,A,B" with three numbers gives "A,B".
    // After a final comma the name is empty, which still counts as success.
    name = trim(v.substr(at));
    return true;
}

// 1 when the key is a page field and was read, -1 when its value is bad, 0 when not a page field.
int pageField(const std::string& key, const std::string& value, CockpitDisplayData& d, PageLists& l) {
    // A reference into d: scalar fields set through it take effect at once, while list records
    // wait in l until the text has been read.
    MfdFeed& m = d.mfd();
    std::vector<double> v;
    std::string name;
    if (key == "store" || key == "waypoint_record") {
        if (!recordWithName(value, key == "store" ? 3 : 5, v, name)) return -1;
        if (key == "store") {
            MfdFeed::StoresEntry e;
            e.subtype = int32_t(v[0]), e.count = int32_t(v[1]), e.category = int32_t(v[2]);
            MfdFeed::setName(e.name, name.c_str());
            l.stores.push_back(e);
        } else {
            MfdFeed::Waypoint w;
            // The bearing is given in degrees and kept in radians; the other values are stored as
            // they come.
            w.x = float(v[0]), w.y = float(v[1]), w.bearing = float(v[2]) * kRad, w.distance = float(v[3]);
            w.kind = int32_t(v[4]);
            MfdFeed::setName(w.name, name.c_str());
            l.route.push_back(w);
        }
        return 1;
    }
    // Each key with the exact number of values it needs; 0 accepts a list of any length above
    // none, since numbers() refuses an empty one.
    static const std::pair<const char*, size_t> kLists[] = {
        {"rwr", 4}, {"harm", 5}, {"datalink", 8}, {"radar_contact", 9}, {"faults", 0}, {"bays", 3}, {"steer", 2}};
    for (const auto& [k, n] : kLists) {
        if (key != k) continue;
        if (!numbers(value, v) || (n && v.size() != n)) return -1;
        // The fourth value goes into the fifth member; the fourth and sixth members are set to 0
        // and cannot be given in the text.
        if (key == "rwr") l.rwr.push_back({int32_t(v[0]), float(v[1]), float(v[2]), 0, int32_t(v[3]), 0});
        else if (key == "harm") l.harm.push_back({int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), float(v[3]), float(v[4])});
        else if (key == "datalink")
            l.dataLink.push_back({float(v[0]), float(v[1]), uint32_t(v[2]), float(v[3]), int32_t(v[4]), int32_t(v[5]),
                                  int32_t(v[6]), uint32_t(v[7])});
        else if (key == "radar_contact") {
            // Nine values: position, azimuth, distance, heading, locked, selected, packed id. The
            // heading alone is converted from degrees; the azimuth is stored as written.
            RadarContact c;
            c.position = Vec3{float(v[0]), float(v[1]), float(v[2])};
            c.azimuth = float(v[3]), c.distance = float(v[4]), c.heading = float(v[5]) * kRad;
            c.locked = int32_t(v[6]), c.selected = int32_t(v[7]), c.packedId = uint32_t(v[8]);
            l.contacts.push_back(c);
        } else if (key == "faults") for (double f : v) l.faults.push_back(int32_t(f));
        else if (key == "bays") for (int i = 0; i < 3; ++i) m.bays[size_t(i)] = int32_t(v[size_t(i)]);
        else m.steerX = float(v[0]), m.steerY = float(v[1]);
        return 1;
    }
    double x;
    // Gatekeeper for the chain below: a key must stand in both places. One missing here never
    // reaches the chain, and one missing there ends in the final return 0, as if it were not a
    // page field.
    static const char* const kNumbers[] = {"selected_store", "gun_rounds", "release_quantity", "release_interval",
                                           "current_waypoint", "route_time_s", "engine_count", "harm_in_range",
                                           "harm_no_source", "map_scale", "tactical_range", "own_id", "pod_status",
                                           "pod_zoom", "pod_range_m", "pod_time_s", "pod_laser", "pod_available",
                                           "radar_az_scale", "shrike"};
    bool mine = false;
    for (const char* k : kNumbers) mine = mine || key == k;
    // Leaving before the value is parsed lets the caller try its own keys, whose values may be
    // lists.
    if (!mine) return 0;
    if (!number(value, x)) return -1;
    // Whole-number fields drop the fraction, so 2.9 is stored as 2; route_time_s takes the full
    // double instead.
    const int32_t i = int32_t(x);
    const float f = float(x);
    if (key == "selected_store") m.selectedStore = i;
    else if (key == "gun_rounds") m.gunRounds = i;
    else if (key == "release_quantity") m.releaseQuantity = i;
    else if (key == "release_interval") m.releaseInterval = i;
    else if (key == "current_waypoint") m.currentWaypoint = i;
    else if (key == "route_time_s") m.routeTimeToGo = x;
    else if (key == "engine_count") d.setEngineCount(i);
    else if (key == "harm_in_range") m.harmInRange = i;
    else if (key == "harm_no_source") m.harmNoSource = i;
    else if (key == "map_scale") m.mapScale = f;
    else if (key == "tactical_range") m.tacticalRange = i;
    else if (key == "own_id") m.ownId = uint32_t(x);
    else if (key == "pod_status") m.pod.status = i;
    else if (key == "pod_zoom") m.pod.zoom = f;
    else if (key == "pod_range_m") m.pod.slantRange = f;
    else if (key == "pod_time_s") m.pod.time = f;
    else if (key == "pod_laser") m.pod.laser = i;
    else if (key == "pod_available") m.pod.available = i;
    else if (key == "radar_az_scale") m.scope.azimuthScale = f;
    else if (key == "shrike") d.setShrikeFlag(i);
    else return 0;
    return 1;
}

// Lists longer than their records keep the first ones, with one line saying so.
template <class T>
int clamped(const std::vector<T>& list, int size, const char* what) {
    // The result is the count to hand to the setter: ten records with a size of 8 give 8 and a
    // warning, three give 3 and no message.
    if (int(list.size()) > size)
        plat::log::warning("cockpit data: %d %s, the first %d kept", int(list.size()), what, size);
    return std::min(int(list.size()), size);
}

}  // namespace

// Returns false at the first bad line, with its number and the reason in why. HUD, engine and
// navigation fields that the text does not name keep the values d already had, because the working
// copies start from them.
bool parseCockpitData(const std::string& text, CockpitDisplayData& d, std::string& why) {
    CockpitDisplayData::Hud h = d.hud();
    CockpitDisplayData::EngineGauges e1 = d.engine1();
    CockpitDisplayData::Navigation nav = d.navigation();
    std::string weapon;
    // These start at zero and are passed on at the end whether or not the text names them, so an
    // omitted key resets its value, unlike the HUD fields. The same holds for the two arrays
    // below.
    int weaponCount = 0, weaponReady = 0, chaff = 0, flares = 0, radarMode = 0, rangeStep = 0;
    int32_t lights[CockpitDisplayData::kLightCount] = {};
    int32_t indicators[CockpitDisplayData::kIndicatorCount] = {};
    PageLists pages;
    std::stringstream in(text);
    std::string line;
    // Blank and comment lines are counted as well, so the number in an error message matches what
    // a text editor shows.
    for (int n = 1; std::getline(in, line); ++n) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Only the first '=' splits the line, so a value may contain more of them.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return why = "line " + std::to_string(n) + ": no '='", false;
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // Sets the message and yields false, so that a caller can write return bad().
        auto bad = [&] { return why = "line " + std::to_string(n) + ": bad value for " + key, false; };
        // Texts first; every other field is a number or a list of numbers.
        if (key == "weapon") { weapon = value; continue; }
        if (key == "status_left" || key == "status_right") {
            char* to = h.status[key == "status_left" ? 0 : 1];
            // Cuts a text that is too long and still terminates it.
            std::snprintf(to, sizeof h.status[0], "%s", value.c_str());
            continue;
        }
        if (key == "target_name") { d.setTargetName(value.c_str()); continue; }
        // Both 1 and -1 mean the key belonged to a page; only 0 lets the line go on to the keys
        // below.
        if (const int r = pageField(key, value, d, pages); r != 0) {
            if (r < 0) return bad();
            continue;
        }
        std::vector<double> list;
        if (key == "lights" || key == "gear_lights" || key == "display_pages") {
            if (!numbers(value, list)) return bad();
            // Values beyond the array are ignored without a warning. With a short list the
            // remaining lights and indicators keep what they held, zero unless an earlier line set
            // them, and the remaining display pages keep their previous values.
            for (size_t i = 0; i < list.size(); ++i) {
                if (key == "lights" && i < size_t(CockpitDisplayData::kLightCount)) lights[i] = int32_t(list[i]);
                if (key == "gear_lights" && i < size_t(CockpitDisplayData::kIndicatorCount)) indicators[i] = int32_t(list[i]);
                if (key == "display_pages" && i < 3) h.displayPages[i] = int32_t(list[i]);
            }
            continue;
        }
        double v;
        // Parsed before the key is known, so an unknown key with a text value is reported as a bad
        // value, and as an unknown field only when its value is a number.
        if (!number(value, v)) return bad();
        const float f = float(v);
        const int32_t i = int32_t(v);
        // Angles in degrees are converted to radians here, except steering_circle_deg, which stays
        // in degrees. master_mode feeds two places: the HUD copy and, at once, the page kind in d.
        // minutes_to_go keeps double precision.
        if (key == "view_mode") h.viewMode = i;
        else if (key == "heading_deg") h.heading = f * kRad;
        else if (key == "pitch_deg") h.pitch = f * kRad;
        else if (key == "roll_deg") h.roll = f * kRad;
        else if (key == "altitude_m") h.altitude = f;
        else if (key == "radar_altitude_ft") h.radarAltitudeFeet = f;
        else if (key == "tspeed_kt") h.tSpeed = f;
        else if (key == "ground_speed_kt") h.groundSpeed = f;
        else if (key == "airspeed_kt") h.airspeed = f;
        else if (key == "load_factor") h.loadFactor = f;
        else if (key == "aoa_deg") h.angleOfAttack = f * kRad;
        else if (key == "sideslip_deg") h.sideslip = f * kRad;
        else if (key == "vertical_speed_fpm") h.verticalSpeedFpm = f;
        else if (key == "steer_bearing_deg") h.steerBearing = f * kRad;
        else if (key == "commanded_altitude_ft") h.commandedAltitudeFeet = f;
        else if (key == "commanded_speed_kt") h.commandedSpeed = f;
        else if (key == "master_mode") h.masterMode = i, d.setPageKind(i);
        else if (key == "autopilot_mode") h.autopilotMode = i;
        else if (key == "refuelling") h.refuelling = i;
        else if (key == "refuel_state") h.refuelState = i;
        else if (key == "target_valid") h.targetValid = i;
        else if (key == "target_tracked") h.targetTracked = i;
        else if (key == "target_bearing_deg") h.targetBearing = f * kRad;
        else if (key == "target_range_nm") h.targetRangeNm = f;
        else if (key == "target_box_x") h.targetBoxX = i;
        else if (key == "target_box_y") h.targetBoxY = i;
        else if (key == "steering_circle_deg") h.steeringCircleDeg = f;
        else if (key == "marker_x") h.markerX = i;
        else if (key == "marker_y") h.markerY = i;
        else if (key == "hud_off") h.hudOff = i;
        else if (key == "night_lighting") h.nightLighting = i;
        else if (key == "time_acceleration") h.timeAcceleration = f;
        else if (key == "radar_mode") radarMode = i;
        else if (key == "radar_range_step") rangeStep = i;
        else if (key == "hud_colour") d.setDisplayStyle(i);
        else if (key == "throttle") e1.throttle = f;
        else if (key == "fuel_lb") e1.fuel = f;
        else if (key == "afterburner") d.setAfterburnerState(i);
        else if (key == "weapon_count") weaponCount = i;
        else if (key == "weapon_ready") weaponReady = i;
        else if (key == "chaff") chaff = i;
        else if (key == "flares") flares = i;
        else if (key == "waypoint") nav.waypoint = i;
        else if (key == "waypoint_distance_nm") nav.distanceNm = f;
        else if (key == "minutes_to_go") nav.minutesToGo = v;
        else if (key == "cockpit") d.setCockpitIndex(i);
        else if (key == "cockpit_3d") d.setCockpitViewFlag(i);
        else if (key == "own_x") h.x = f;
        else if (key == "own_y") h.y = f;
        else return why = "line " + std::to_string(n) + ": unknown field " + key, false;
    }
    // Reached only when every line was accepted, so a rejected text leaves these three blocks as
    // they were.
    d.setHud(h);
    d.setEngine1(e1);
    d.setNavigation(nav);
    d.setWarningLights(lights);
    d.setSpecialIndicators(indicators);
    // The literal zeros are arguments the text format has no key for.
    d.setStoresPage(weapon, 0, weaponCount, weaponReady != 0, chaff, flares, 0, 0, 0);
    MfdFeed& m = d.mfd();
    // The page lists replace what was there even when the text had no such records: the count
    // passed is then 0.
    m.setRwr(pages.rwr.data(), clamped(pages.rwr, MfdFeed::kRwrEmitters, "radar-warning emitters"));
    m.setStores(pages.stores.data(), clamped(pages.stores, MfdFeed::kStoresEntries, "stores entries"));
    // The current waypoint and route time were already stored in m by pageField; they are handed
    // back because setRoute takes them along with the list.
    m.setRoute(pages.route.data(), clamped(pages.route, MfdFeed::kWaypoints, "waypoints"), m.currentWaypoint,
               m.routeTimeToGo);
    m.setHarm(pages.harm.data(), clamped(pages.harm, MfdFeed::kHarmEmitters, "anti-radiation emitters"));
    m.setDataLink(pages.dataLink.data(), clamped(pages.dataLink, MfdFeed::kDataLinkContacts, "data-link contacts"),
                  m.ownId);
    // Unlike the other lists, faults are applied only when the text gave some; otherwise the
    // malfunctions in d stay untouched.
    if (!pages.faults.empty()) {
        // Number 22 maps to flag 0 and 25 to flag 3. Numbers outside the range are dropped
        // silently, and a repeated one sets the same flag again.
        int32_t flags[CockpitDisplayData::kMalfunctionCount] = {};
        for (int32_t w : pages.faults)
            if (w >= 22 && w < 22 + CockpitDisplayData::kMalfunctionCount) flags[w - 22] = 1;
        d.setMalfunctions(flags);
    }
    // Mode and range step wait in locals until now, so their lines may stand before or after the
    // contacts in the text.
    d.setRadarPicture(pages.contacts.data(),
                      clamped(pages.contacts, CockpitDisplayData::kRadarContactCount, "radar contacts"), radarMode,
                      rangeStep, 0, 0, 0, 0);
    return true;
}

// An empty file is accepted: it parses as a text with no lines, which still applies the zero
// defaults and empty lists.
bool readCockpitDataFile(const std::string& path, CockpitDisplayData& d, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return why = path + ": cannot be read", false;
    std::stringstream text;
    text << in.rdbuf();
    if (!parseCockpitData(text.str(), d, why)) return why = path + ": " + why, false;
    return true;
}
