/*
 * Reads the 3D cockpit's settings file into part names, lamp, gauge and texture settings, with a
 * default for each key. Part names go through one helper that also collects them in a shared list,
 * which each read empties first. Lamps and gauges are read in loops over numbered or tabled
 * sections.
 */
#include "CockpitRender/CR3DCockpitConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ini.h"
#include "platform/log.h"

namespace {
std::string readString(const char* section, const char* key, const std::string& def, const std::string& file) {
    char buf[512];
    plat::ini::getString(section, key, def.c_str(), buf, sizeof buf, file.c_str());
    return buf;
}
int readInt(const char* section, const char* key, int def, const std::string& file) {
    return int32_t(plat::ini::getInt(section, key, def, file.c_str()));
}
}  // namespace

// The default gets the prefix "x3ds_", while a name from the file is taken as it stands. Names are
// cut to 63 characters, and one that no longer fits the list is still returned to the caller; the
// warning comes once per read.
std::string CR3DCockpitConfig::part(const char* section, const char* key, const char* value, const std::string& file) {
    std::string name = readString(section, key, std::string("x3ds_") + value, file);
    if (name.size() > 63) name.resize(63);
    if (int(names.size()) < kMaxNames) names.push_back(name);
    else if (!_namesFull) {
        _namesFull = true;
        plat::log::warning("3d cockpit: more than %d part names in %s; the further ones are not listed", kMaxNames,
                           file.c_str());
    }
    return name;
}

// Default frame names are built from prefix, lamp and frame: prefix "_LT", lamp 3, frame 1 gives
// "x3ds__LT03Fr01", looked up under the key "Fr01".
void CR3DCockpitConfig::readLamp(Lamp& l, const char* section, const char* prefix, int index, int defaultFrames,
                                 const std::string& file) {
    l.active = readInt(section, "Active", 0, file) == 1;
    const int frames = readInt(section, "NumFrames", defaultFrames, file);
    // Keeps the loop below within the fixed array of frame names; a negative count becomes 0.
    l.frames = std::clamp(frames, 0, kLampFrames);
    if (frames != l.frames) plat::log::warning("3d cockpit: [%s] NumFrames %d read as %d", section, frames, l.frames);
    // At least 1, so a zero or negative duration never reaches the users of the lamp.
    l.duration = std::max(1, readInt(section, "Duration", 1, file));
    l.blink = readInt(section, "Blink", 0, file) == 1;
    for (int f = 0; f < l.frames; ++f) {
        char key[24], value[48];
        std::snprintf(key, sizeof key, "Fr%02d", f);
        std::snprintf(value, sizeof value, "%s%02dFr%02d", prefix, index, f);
        l.frameNames[size_t(f)] = part(section, key, value, file);
    }
}

// Returns true on every path.
bool CR3DCockpitConfig::read(const std::string& file) {
    names.clear();
    _namesFull = false;
    hudTopLeft = part("HUD", "TopLeftSubpartName", "HUDLT", file);
    hudBottomRight = part("HUD", "RightBottomSubpartName", "HUDRB", file);
    pivot = part("AIRCRAFTPIVOT", "Name", "planepivot", file);
    char section[24];
    for (int i = 0; i < kLamps; ++i) {
        // Section numbers start at 000 and have three digits, while the default part names use
        // two.
        std::snprintf(section, sizeof section, "LIGHT%03d", i);
        readLamp(lamps[size_t(i)], section, "_LT", i, 2, file);
    }
    for (int i = 0; i < kSmallLamps; ++i) {
        std::snprintf(section, sizeof section, "SLIGHT%03d", i);
        readLamp(smallLamps[size_t(i)], section, "SLT", i, 3, file);
    }
    static constexpr const char* kGaugeSections[kGauges][2] = {
        {"SPEEDCLOCK", "spdgauge"},     {"ALTITUDELOCK", "altgauge01"},   {"ALTITUDELOCKSMALL", "altgauge02"},
        {"FUELCLOCK", "fuelgauge"},     {"VARIOCLOCK", "vargauge"},       {"RPMCLOCK", "lengrpm"},
        {"RPMCLOCKSECONDARY", "rengrpm"}, {"TEMPCLOCK", "lengtmp"},       {"TEMPCLOCKSECONDARY", "rengtmp"},
        {"THROTTLECLOCK", "lengthrottle"}, {"THROTTLECLOCKSECONDARY", "rengthrottle"}};
    for (int i = 0; i < kGauges; ++i) {
        GaugeRecord& g = gauges[size_t(i)];
        const char* s = kGaugeSections[i][0];
        g.active = readInt(s, "Active", 0, file) == 1;
        // Read as text to allow fractions; text that is not a number gives 0 and so a resting
        // needle.
        const float full = float(std::strtod(readString(s, "FullClock", "0", file).c_str(), nullptr));
        // A gauge without a full-scale value keeps its needle at rest instead of dividing by 0.
        g.radiansPerUnit = full > 0 ? 6.283185f / full : 0.0f;
        g.frameName = part(s, "FrameName", kGaugeSections[i][1], file);
    }
    horizon = part("HORIZON", "SubpartName", "ADI", file);
    // Texture names are read directly, so they get no "x3ds_" prefix and do not enter the list of
    // part names.
    rwrTexture = readString("PANELRWR", "TextureName", "RWRText.bmp", file);
    chaffTexture = readString("PANELCHAFF", "TextureName", "chaff.bmp", file);
    flareTexture = readString("PANELFLARE", "TextureName", "flare.bmp", file);
    chaffOffX = readInt("VPANELTEXT", "chaffOffX", 1, file);
    chaffOffY = readInt("VPANELTEXT", "chaffOffY", 1, file);
    flareOffX = readInt("VPANELTEXT", "flareOffX", 1, file);
    flareOffY = readInt("VPANELTEXT", "flareOffY", 10, file);
    stick = part("STICK", "SubpartName", "Stick", file);
    gearHandle = part("GEARHANDLE", "SubpartName", "GearHandle", file);
    light = part("OMNILIGHT", "SubpartName", "lt_c_w", file);
    hudGlass = part("HUD", "SubpartName", "hudGlass", file);
    canopy = part("General", "CanopyName", "canopy", file);
    return true;
}
