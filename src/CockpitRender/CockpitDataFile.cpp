#include "CockpitRender/CockpitDataFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "MBrain/CockpitDisplayData.h"

namespace {

constexpr float kRad = 3.14159265f / 180.0f;

bool number(const std::string& v, double& out) {
    if (v.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(v.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(out);
}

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

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

bool parseCockpitData(const std::string& text, CockpitDisplayData& d, std::string& why) {
    CockpitDisplayData::Hud h = d.hud();
    CockpitDisplayData::EngineGauges e1 = d.engine1();
    CockpitDisplayData::Navigation nav = d.navigation();
    std::string weapon;
    int weaponCount = 0, weaponReady = 0, chaff = 0, flares = 0, radarMode = 0, rangeStep = 0;
    int32_t lights[CockpitDisplayData::kLightCount] = {};
    int32_t indicators[CockpitDisplayData::kIndicatorCount] = {};
    std::stringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return why = "line " + std::to_string(n) + ": no '='", false;
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        auto bad = [&] { return why = "line " + std::to_string(n) + ": bad value for " + key, false; };
        // Texts first; every other field is a number or a list of numbers.
        if (key == "weapon") { weapon = value; continue; }
        if (key == "status_left" || key == "status_right") {
            char* to = h.status[key == "status_left" ? 0 : 1];
            std::snprintf(to, sizeof h.status[0], "%s", value.c_str());
            continue;
        }
        if (key == "target_name") { d.setTargetName(value.c_str()); continue; }
        std::vector<double> list;
        if (key == "lights" || key == "gear_lights" || key == "display_pages") {
            if (!numbers(value, list)) return bad();
            for (size_t i = 0; i < list.size(); ++i) {
                if (key == "lights" && i < size_t(CockpitDisplayData::kLightCount)) lights[i] = int32_t(list[i]);
                if (key == "gear_lights" && i < size_t(CockpitDisplayData::kIndicatorCount)) indicators[i] = int32_t(list[i]);
                if (key == "display_pages" && i < 3) h.displayPages[i] = int32_t(list[i]);
            }
            continue;
        }
        double v;
        if (!number(value, v)) return bad();
        const float f = float(v);
        const int32_t i = int32_t(v);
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
        else if (key == "master_mode") h.masterMode = i;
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
        else return why = "line " + std::to_string(n) + ": unknown field " + key, false;
    }
    d.setHud(h);
    d.setEngine1(e1);
    d.setNavigation(nav);
    d.setWarningLights(lights);
    d.setSpecialIndicators(indicators);
    d.setStoresPage(weapon, 0, weaponCount, weaponReady != 0, chaff, flares, 0, 0, 0);
    d.setRadarPicture(nullptr, 0, radarMode, rangeStep, 0, 0, 0, 0);
    return true;
}

bool readCockpitDataFile(const std::string& path, CockpitDisplayData& d, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return why = path + ": cannot be read", false;
    std::stringstream text;
    text << in.rdbuf();
    if (!parseCockpitData(text.str(), d, why)) return why = path + ": " + why, false;
    return true;
}
