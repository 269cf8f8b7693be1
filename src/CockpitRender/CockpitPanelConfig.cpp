/*
 * Finds the layout folder of a cockpit through the index files, then reads its settings into plain
 * structs, giving each key a default. load resets the object, resolves the folders and hands the
 * layout file to readLayout, which reads section by section and uses readLamp and readGauge for
 * the repeated shapes. Sizes and edges computed from file values go through 64-bit sums that
 * saturate. Loading can also write: when the file asks for a patch offset, shiftLayout moves the
 * stored positions in the file as the last step, while the values in memory stay as read.
 */
#include "CockpitRender/CockpitPanelConfig.h"

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "kernel/FileHelpers.h"
#include "kernel/PlayerNotice.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/log.h"

namespace {

// Passed as the default by hasKey, so that a key present with an empty value still differs from a
// missing one. No real value may be this single control character.
constexpr const char* kAbsent = "\x01";

int readInt(const char* section, const char* key, int def, const plat::ini::View& ini) {
    return int32_t(ini.getInt(section, key, def));
}

// The buffer bounds the result: with its terminator, a value has at most 511 characters.
std::string readString(const char* section, const char* key, const char* def, const plat::ini::View& ini) {
    char buf[512];
    ini.getString(section, key, def, buf, sizeof buf);
    return buf;
}

// The default is text because it takes the same path through strtod as a value from the file. A
// value that does not begin with a number gives 0, not the default.
float readFloat(const char* section, const char* key, const char* def, const plat::ini::View& ini) {
    return float(std::strtod(readString(section, key, def, ini).c_str(), nullptr));
}

// Makes the text defaults for readFloat. With %f the number keeps six decimals, so a default
// passed through here is rounded to them.
std::string printed(float v, const char* format) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, double(v));
    return buf;
}

// Sums of values from the file saturate instead of overflowing.
int32_t sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool hasKey(const char* section, const char* key, const plat::ini::View& ini) {
    return readString(section, key, kAbsent, ini) != kAbsent;
}

// An empty folder stays empty, as a lone separator would turn it into a root path.
std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

}  // namespace

namespace {
// Frame k lies k heights below the first: with top 10 and height 20, frame 2 spans 50 to 70. The
// sums are made in 64 bits because all the operands can come from the file.
CRRect stackedFrame(int32_t left, int32_t top, int32_t width, int32_t height, int64_t k) {
    return CRRect{left, sat(top + int64_t(height) * k), sat(int64_t(left) + width), sat(top + int64_t(height) * (k + 1))};
}
}  // namespace

// A blinking lamp shows the frame of its blink phase, the others the frame of their state. Neither
// index is checked against numFrames here.
CRRect CockpitLamp::frameRect() const { return stackedFrame(left, top, width, height, blink ? blinkPhase : state); }

CRRect CockpitCyclingLamp::frameRect() const { return stackedFrame(left, top, width, height, currentFrame); }

void CockpitPanelConfig::stripChar(std::string& text, char c) { std::erase(text, c); }

void CockpitPanelConfig::writeIntKey(const char* section, const char* key, int value, const std::string& file) {
    char buf[16];
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough.
    std::snprintf(buf, sizeof buf, "%d", value);
    plat::ini::writeString(section, key, buf, file.c_str());
}

// Goes from the index to the cockpit's folder and from there, if panel.ibx exists, to the folder
// of the level. An empty layout on return tells load to read no layout file. Both early returns
// also skip the 3D model and help keys, which then keep the values they had.
void CockpitPanelConfig::resolveCockpitFolder(const std::string& folder, int cockpitNumber, int level,
                                              std::string& layout) {
    cockpitsFolder = withSeparator(folder);
    const plat::ini::View index(cockpitsFolder + "Cockpits.ibx");
    char key[32];
    // Cockpit 7 is looked up as "Cockpit007". Without an entry the name becomes "NULL", which is
    // then treated as a folder name like any other.
    std::snprintf(key, sizeof key, "Cockpit%03d", cockpitNumber);
    const std::string name = readString("COCKPITS", key, "NULL", index);
    addFrMessage = readInt("COCKPITS", "AddFrMessage", 0, index);
    debug = readInt("COCKPITS", "Debug", 0, index);
    mapFrame.left = readInt("MAPFRAME", "left", 233600, index);
    mapFrame.bottom = readInt("MAPFRAME", "bottom", 257930, index);
    mapFrame.right = readInt("MAPFRAME", "right", 481281, index);
    mapFrame.top = readInt("MAPFRAME", "top", 718080, index);

    // Names from the files stay inside the cockpits folder.
    const std::string under = resolveUnder(cockpitsFolder, name);
    if (under.empty()) {
        plat::log::warning("cockpit: the folder \"%s\" of cockpit %d lies outside %s; no cockpit layout loaded",
                           name.c_str(), cockpitNumber, cockpitsFolder.c_str());
        // Both folders are emptied, so that no later path is built on a refused name.
        cockpitFolder.clear();
        layout.clear();
        return;
    }
    cockpitFolder = withSeparator(under);
    layout = cockpitFolder;
    const std::string levels = cockpitFolder + "panel.ibx";
    const bool hasLevels = plat::fs::isRegularFile(levels);
    if (hasLevels) {
        char section[32], def[16];
        std::snprintf(section, sizeof section, "Level%02d", level);
        // The level number serves twice: level 3 reads section "Level03", and without a FileName
        // there the folder is "03".
        std::snprintf(def, sizeof def, "%02d", level);
        std::string value = readString(section, "FileName", def, plat::ini::View(levels));
        // Backslashes go before the name is resolved, so "\02\" becomes "02"; withSeparator puts
        // the one at the end back.
        stripChar(value, '\\');
        const std::string levelFolder = resolveUnder(cockpitFolder, value);
        if (levelFolder.empty()) {
            plat::log::warning("cockpit: the layout level \"%s\" lies outside %s; no cockpit layout loaded",
                               value.c_str(), cockpitFolder.c_str());
            // Only the layout is emptied; the cockpit's own folder was accepted above and stays.
            layout.clear();
            return;
        }
        layout = withSeparator(levelFolder);
    }
    // With levels, the 3D cockpit and help keys are shared by all levels and come from panel.ibx,
    // not from the level's cockpit.ibx. Without levels, this is the same cockpit.ibx that
    // readLayout opens.
    const plat::ini::View source(hasLevels ? levels : cockpitFolder + "cockpit.ibx");
    cockpit3DModel = readString("3DCOCKPIT", "FileName", "3DCockpit\\panel.p3d", source);
    cockpit3DScale = readFloat("3DCOCKPIT", "Scale", printed(2.0f, "%f").c_str(), source);
    helpFileName = readString("HELP", "FileName", "[none]", source);
}

// Starts from a fresh object because the resolving can return early and leave fields alone;
// without the reset they would show the cockpit loaded before. The result is 1 even when the
// folder was refused, so callers can tell that case by the empty layoutFolder.
int CockpitPanelConfig::load(const std::string& folder, int cockpitNumber, int level) {
    *this = CockpitPanelConfig();
    resolveCockpitFolder(folder, cockpitNumber, level, layoutFolder);
    // With no layout folder every key keeps its default.
    readLayout(layoutFolder.empty() ? std::string() : layoutFolder + "cockpit.ibx");
    loaded = true;
    return 1;
}

// Fills the fields of the CockpitLamp base only, so it serves the cycling lamp too. canBlink false
// ignores the section's Blink key, and defaultFrames applies when NumFrames is missing.
void CockpitPanelConfig::readLamp(CockpitLamp& lamp, const char* section, bool canBlink, int defaultFrames,
                                  const plat::ini::View& ini) {
    lamp.active = readInt(section, "Active", 0, ini);
    lamp.left = readInt(section, "Left", 1, ini);
    lamp.top = readInt(section, "Top", 1, ini);
    // The file gives edges and the lamp keeps sizes: Left 10 and Right 42 make a width of 32. With
    // none of these keys the edges are all 1 and the size is 0.
    lamp.width = sat(int64_t(readInt(section, "Right", 1, ini)) - lamp.left);
    lamp.height = sat(int64_t(readInt(section, "Bottom", 1, ini)) - lamp.top);
    lamp.x = lamp.x2 = readInt(section, "OffsetX", 1, ini);
    lamp.y = readInt(section, "OffsetY", 1, ini);
    lamp.blink = canBlink ? readInt(section, "Blink", 0, ini) : 0;
    lamp.duration = readInt(section, "Duration", 1, ini);
    int frames = readInt(section, "NumFrames", defaultFrames, ini);
    // The count indexes the fixed frames array below, so it is cut to 5 here, and a negative count
    // becomes 0.
    if (frames > CockpitLamp::kMaxFrames) {
        plat::log::warning("cockpit: lamp %s has %d frames; only the first %d are used", section, frames,
                           CockpitLamp::kMaxFrames);
        frames = CockpitLamp::kMaxFrames;
    }
    lamp.numFrames = std::max(frames, 0);
    // Frame 0 is set even when the count is 0; it is the lamp's own corner in the picture.
    lamp.frames[0] = CRPoint{lamp.left, lamp.top};
    for (int k = 1; k < lamp.numFrames; ++k) {
        char kx[32], ky[32];
        std::snprintf(kx, sizeof kx, "OffsetX%02d", k);
        std::snprintf(ky, sizeof ky, "OffsetY%02d", k);
        const CRPoint prev = lamp.frames[size_t(k - 1)];
        // A frame without keys sits straight below the one before it: with top 10 and height 20,
        // frames 1 and 2 start at 30 and 50. A frame with its own offsets moves the defaults of
        // those after it as well.
        lamp.frames[size_t(k)] = CRPoint{readInt(section, kx, prev.x, ini), readInt(section, ky, sat(int64_t(prev.y) + lamp.height), ini)};
    }
}

// The gauge is reset first, so an inactive one holds plain defaults and no needles, whatever it
// held before.
void CockpitPanelConfig::readGauge(CockpitGauge& g, const char* section, const plat::ini::View& ini) {
    g = CockpitGauge();
    g.active = readInt(section, "Active", 0, ini);
    if (!g.active) return;
    g.x = readInt(section, "OffsetX", 1, ini);
    g.y = readInt(section, "OffsetY", 1, ini);
    g.angleOffset = readFloat(section, "AngleOffset", "0.0", ini);
    // The number of units in a full turn: with 800, a unit is 6.283185 / 800, about 0.00785
    // radians, and a reading of 400 gives half a turn.
    const float fullClock = readFloat(section, "FullClock", "0.0", ini);
    g.pen = plat::gfx2d::Pen{uint32_t(readInt(section, "NeedleColor", 1, ini)), readInt(section, "NeedleWidth", 1, ini)};
    g.radius = readInt(section, "Radius", 1, ini);
    // A gauge without a full-turn value draws its needle at rest instead of dividing by 0.
    g.radiansPerUnit = fullClock > 0 ? 6.283185f / fullClock : 0.0f;
    int count = readInt(section, "NumNeedles", 1, ini);
    // The needles array holds 3, and needleCount must not exceed it for anyone who loops over the
    // count.
    if (count > CockpitGauge::kMaxNeedles) {
        plat::log::warning("cockpit: gauge %s has %d needles; only the first %d are used", section, count,
                           CockpitGauge::kMaxNeedles);
        count = CockpitGauge::kMaxNeedles;
    }
    g.needleCount = count;
    // The first needle uses the keys without a number and the gauge's own angle values; it is
    // filled whatever the count says. The further needles use the same keys with 01 and 02
    // appended.
    CockpitNeedle& first = g.needles[0];
    first.texture = CRRect{readInt(section, "TextureLeft", 147, ini), readInt(section, "TextureTop", 0, ini),
                           readInt(section, "TextureRight", 162, ini), readInt(section, "TextureBottom", 22, ini)};
    first.centre = CRPoint{readInt(section, "TextureCenterX", 155, ini), readInt(section, "TextureCenterY", 0, ini)};
    first.angleOffset = g.angleOffset;
    first.radiansPerUnit = g.radiansPerUnit;
    float prevFull = fullClock;
    // Each further needle takes the values of the one before it as defaults, so the file need name
    // only what differs. This makes the order matter: needle 2 must be read after needle 1.
    for (int n = 1; n < CockpitGauge::kMaxNeedles && n < count; ++n) {
        const CockpitNeedle& p = g.needles[size_t(n - 1)];
        CockpitNeedle& d = g.needles[size_t(n)];
        char k[32];
        // Every call overwrites the one buffer k and returns it, so a key must be used before the
        // next is made; two calls in one argument list would both give the same text.
        auto key = [&](const char* base) {
            std::snprintf(k, sizeof k, "%s%02d", base, n);
            return k;
        };
        d.texture.left = readInt(section, key("TextureLeft"), p.texture.left, ini);
        d.texture.top = readInt(section, key("TextureTop"), p.texture.top, ini);
        d.texture.right = readInt(section, key("TextureRight"), p.texture.right, ini);
        d.texture.bottom = readInt(section, key("TextureBottom"), p.texture.bottom, ini);
        d.centre.x = readInt(section, key("TextureCenterX"), p.centre.x, ini);
        d.centre.y = readInt(section, key("TextureCenterY"), p.centre.y, ini);
        // The blanks around the printed number do no harm, as strtod skips the leading one and
        // stops at the trailing one. An inherited angle is rounded to six decimals.
        d.angleOffset = readFloat(section, key("AngleOffset"), printed(p.angleOffset, " %f ").c_str(), ini);
        const float full = readFloat(section, key("FullClock"), printed(prevFull, " %f ").c_str(), ini);
        d.radiansPerUnit = full > 0 ? 6.283185f / full : 0.0f;
        // Kept as units per turn, since radiansPerUnit cannot give it back when it is 0. A needle
        // with FullClock 0 thus passes the 0 on to the next one.
        prevFull = full;
    }
}

void CockpitPanelConfig::refuseOutOfRange(const std::string& file) {
    // The panel's picture is at most 65535 pixels a side (its columns are 16-bit) and lies
    // within a screen of it: a value past these would overflow the placement's arithmetic.
    constexpr int32_t kLimit = 65535;
    std::string refused;
    // Each value is judged alone: Width=0 becomes 640 and is noted as "Width=0", while a good
    // Height beside it stays. All refusals collect in one string, so the player gets one notice
    // per file.
    auto keep = [&](int32_t& v, const char* key, int32_t lo, int32_t hi, int32_t def) {
        if (v >= lo && v <= hi) return;
        refused += std::string(refused.empty() ? "" : ", ") + key + "=" + std::to_string(v);
        v = def;
    };
    keep(panel.offsetX, "OffsetX", -kLimit, kLimit, 0);
    keep(panel.offsetY, "OffsetY", -kLimit, kLimit, 0);
    keep(panel.width, "Width", 1, kLimit, 640);
    keep(panel.height, "Height", 1, kLimit, 480);
    // The lower bound is -1 here, not 0, because -1 is the default of both mask keys and must pass
    // without a notice.
    keep(panel.maskFixLeft, "PanelMaskFixLeft", -1, kLimit, -1);
    keep(panel.maskFixRight, "PanelMaskFixRight", -1, kLimit, -1);
    if (!refused.empty())
        playerNotice(file + ": [PANEL] " + refused + " outside the panel's range; the default values are used");
}

// Reads the sections in turn; the patch offsets come last because acting on them rewrites the
// file. An empty name stands for a refused folder and must not reach shiftLayout.
void CockpitPanelConfig::readLayout(const std::string& file) {
    // One read of the file for its hundreds of keys.
    const plat::ini::View ini(file);
    const char* P = "PANEL";
    panel.offsetX = readInt(P, "OffsetX", 0, ini);
    panel.offsetY = readInt(P, "OffsetY", 0, ini);
    panel.width = readInt(P, "Width", 640, ini);
    panel.height = readInt(P, "Height", 480, ini);
    panel.fileName = readString(P, "FileName", "NULL", ini);
    panel.azimuthDeg = readFloat(P, "AzimutAngleDeg", printed(90, "%f").c_str(), ini);
    panel.elevationDeg = readFloat(P, "ElevationAngleDeg", printed(15, "%f").c_str(), ini);
    panel.maskFixLeft = readInt(P, "PanelMaskFixLeft", -1, ini);
    panel.maskFixRight = readInt(P, "PanelMaskFixRight", -1, ini);
    // Has to follow the reads of all six values it checks, and runs before anything else can use
    // them.
    refuseOutOfRange(file);
    panelPicturePath = layoutFolder + panel.fileName;

    const char* L = "LENHORIZON";
    lenHorizon.fileName = readString(L, "FileName", "NULL", ini);
    lenHorizon.active = readInt(L, "Active", 0, ini);
    lenHorizon.centerX = readInt(L, "CenterX", 0, ini);
    lenHorizon.centerY = readInt(L, "CenterY", 0, ini);
    lenHorizon.centerX2 = readInt(L, "CenterX2", 0, ini);
    lenHorizon.centerY2 = readInt(L, "CenterY2", 0, ini);
    lenHorizon.radius = readInt(L, "Radius", 0, ini);
    lenHorizon.radius2 = readInt(L, "Radius2", 0, ini);

    horizon.radius = readInt("HORIZON", "Radius", 40, ini);
    horizon.scale = readFloat("HORIZON", "Scale", printed(1.0f, "%f").c_str(), ini);
    horizon.sky = plat::gfx2d::Brush{uint32_t(readInt("HORIZON", "SkyColor", 10513660, ini))};
    horizon.ground = plat::gfx2d::Brush{uint32_t(readInt("HORIZON", "GndColor", 39860, ini))};

    panelRwr.active = readInt("PANELRWR", "Active", 0, ini);
    panelRwr.centerX = readInt("PANELRWR", "CenterX", 0, ini);
    panelRwr.centerY = readInt("PANELRWR", "CenterY", 0, ini);
    panelRwr.radius = readInt("PANELRWR", "Radius", 0, ini);

    // Both tapes have the same keys and defaults and differ only in their section.
    for (auto [tape, section] : {std::pair{&panelVario, "PANELVARIO"}, std::pair{&panelAoa, "PANELAOA"}}) {
        tape->active = readInt(section, "Active", 0, ini);
        tape->offsetX = readInt(section, "OffsetX", 0, ini);
        tape->offsetY = readInt(section, "OffsetY", 0, ini);
        tape->panelHeight = readInt(section, "PanelHeight", 0, ini);
        tape->left = readInt(section, "Left", 76, ini);
        tape->top = readInt(section, "Top", 53, ini);
        tape->right = readInt(section, "Right", 90, ini);
        tape->bottom = readInt(section, "Bottom", 172, ini);
    }

    // Ties a key of the HUD section to the field it fills, so one loop can read them all. The
    // key's spelling is the file's and may differ from the field's name.
    struct HudKey {
        const char* key;
        int32_t Hud::*field;
    };
    static constexpr HudKey kHud[] = {
        {"Width", &Hud::width}, {"Height", &Hud::height}, {"MaskOffsetX", &Hud::maskOffsetX},
        {"MaskOffsetY", &Hud::maskOffsetY}, {"MaskOffsetY2", &Hud::maskOffsetY2}, {"CenterY", &Hud::centerY},
        {"GunRetPositionY", &Hud::gunRetPositionY}, {"BorePositionY", &Hud::borePositionY},
        {"VertSclOffY", &Hud::vertSclOffY}, {"TxtOffX", &Hud::txtOffX}, {"TxtOffY", &Hud::txtOffY},
        {"LeftBorder", &Hud::leftBorder}, {"TopBorder", &Hud::topBorder}, {"RightBorder", &Hud::rightBorder},
        {"BottomBorder", &Hud::bottomBorder}, {"Dash", &Hud::dash}, {"ShowHorizon", &Hud::showHorizon},
        {"ShowLRScales", &Hud::showLRScales}, {"left", &Hud::left}, {"top", &Hud::top}, {"right", &Hud::right},
        {"bottom", &Hud::bottom}, {"AltitudeOffsetX", &Hud::altitudeOffsetX},
        {"AltitudeOffsetY", &Hud::altitudeOffsetY}, {"SpeedOffsetX", &Hud::speedOffsetX},
        {"SpeedOffsetY", &Hud::speedOffsetY}, {"HeadingOffsetX", &Hud::headingOffsetX},
        {"HeadingOffsetY", &Hud::headingOffsetY}, {"BoreOffset", &Hud::boreOffset},
        {"ReticleOffset", &Hud::reticleOffset}, {"LeftLadderSize", &Hud::leftLadderSize},
        {"RightLadderSize", &Hud::rightLadderSize}, {"TopLadderSize", &Hud::topLadderSize}};
    // A default-built Hud supplies the defaults, so they are stated once, in the struct. A new HUD
    // key needs a field with its initial value and a row in the table.
    const Hud hudDefaults;
    for (const HudKey& k : kHud) hud.*k.field = readInt("HUD", k.key, hudDefaults.*k.field, ini);

    static constexpr const char* kMfdNames[kMfdCount] = {"Left", "Right", "Middle"};
    // Indexed like the names: left, right, middle. The middle display has the same default
    // position as the left one.
    static constexpr int kMfdDefaults[kMfdCount][2] = {{723, 65}, {1065, 63}, {723, 65}};
    auto mfdKey = [](int i, const char* what) {
        return std::string(kMfdNames[i]) + what;
    };
    // The file lists left, middle, right.
    for (int i : {0, 2, 1}) {
        Mfd& m = mfds[size_t(i)];
        m.active = readInt("MFD", mfdKey(i, "Active").c_str(), 1, ini);
        m.mouseActive = readInt("MFD", mfdKey(i, "MouseActive").c_str(), 1, ini);
        m.offsetX = readInt("MFD", mfdKey(i, "OffsetX").c_str(), kMfdDefaults[i][0], ini);
        m.offsetY = readInt("MFD", mfdKey(i, "OffsetY").c_str(), kMfdDefaults[i][1], ini);
    }
    activeMfdCount = 0;
    for (int i = 0; i < kMfdCount; ++i) {
        Mfd& m = mfds[size_t(i)];
        char section[32];
        std::snprintf(section, sizeof section, "MFD%03d", i);
        // Edges missing from the section make a square of 132 at the display's offset: the left
        // display's defaults of 723 and 65 give 723, 65, 855, 197. The offsets must therefore be
        // read before this loop.
        m.rect = CRRect{readInt(section, "Left", m.offsetX, ini), readInt(section, "Top", m.offsetY, ini),
                        readInt(section, "Right", sat(int64_t(m.offsetX) + 132), ini),
                        readInt(section, "Bottom", sat(int64_t(m.offsetY) + 132), ini)};
        if (m.active) ++activeMfdCount;
    }
    menuFlirOn = readInt("MFD", "MenuFlirOn", 1, ini);
    panel.lightsFileName = readString(P, "LightsFilename", "lights.tga", ini);

    char section[32];
    // Runs from LIGHT000 to LIGHT010, so LIGHT009 is read here as an ordinary lamp and again below
    // as the cycling one.
    for (int i = 0; i < kLightCount; ++i) {
        std::snprintf(section, sizeof section, "LIGHT%03d", i);
        readLamp(lights[size_t(i)], section, true, 2, ini);
    }
    for (int i = 0; i < kSmallLightCount; ++i) {
        std::snprintf(section, sizeof section, "SLIGHT%03d", i);
        readLamp(smallLights[size_t(i)], section, false, 3, ini);
    }
    {
        const char* C = "LIGHT009";
        CockpitCyclingLamp& c = cyclingLamp;
        c.active = readInt(C, "Active", 0, ini);
        c.left = readInt(C, "Left", 1, ini);
        c.top = readInt(C, "Top", 1, ini);
        c.width = sat(int64_t(readInt(C, "Right", 1, ini)) - c.left);
        c.height = sat(int64_t(readInt(C, "Bottom", 1, ini)) - c.top);
        c.x = c.x2 = readInt(C, "OffsetX", 1, ini);
        c.y = readInt(C, "OffsetY", 1, ini);
        const int duration = readInt(C, "Duration", 2000, ini);
        const int frames = readInt(C, "NumFrames", 2, ini);
        c.cycleFrames = std::clamp(frames, 0, CockpitLamp::kMaxFrames);
        // The default duration of 2000 over 2 frames gives 1000 each. With no frames the whole
        // duration stands, which avoids a division by 0.
        c.timePerFrame = frames > 0 ? duration / frames : duration;
        const CockpitCyclingLamp keep = c;
        // Fills the shared fields and frame positions. Its defaults differ from those above:
        // without the keys, duration becomes 1 and numFrames 3, while the cycle keeps the timing
        // worked out from 2000 and 2.
        readLamp(c, C, true, 3, ini);
        // Cleared whatever the file says: this lamp's frameRect goes by currentFrame, not by a
        // blink phase.
        c.blink = 0;
        c.cycleFrames = keep.cycleFrames;
        c.timePerFrame = keep.timePerFrame;
    }
    // A gauge's index is the place of its section in kGaugeSections, so reordering that list
    // changes which gauge an index means.
    for (int i = 0; i < kGaugeCount; ++i) readGauge(gauges[size_t(i)], kGaugeSections[i], ini);

    fuelDigital.active = readInt("FUELDIGITAL", "Active", 0, ini);
    fuelDigital.x = readInt("FUELDIGITAL", "OffsetX", 1, ini);
    fuelDigital.y = readInt("FUELDIGITAL", "OffsetY", 1, ini);
    fuelDigital.colour = plat::gfx2d::rgb(readInt("FUELDIGITAL", "ColorR", 255, ini),
                                          readInt("FUELDIGITAL", "ColorG", 255, ini),
                                          readInt("FUELDIGITAL", "ColorB", 255, ini));
    chaff = CRPoint{readInt("CHAFF", "OffX", 36, ini), readInt("CHAFF", "OffY", 36, ini)};
    flare = CRPoint{readInt("FLARE", "OffX", 36, ini), readInt("FLARE", "OffY", 36, ini)};
    jtidsAvailable = readInt("JTIDS", "Available", 0, ini);
    panel.patchX = readInt(P, "PatchPanelOffsetX", 0, ini);
    panel.patchY = readInt(P, "PatchPanelOffsetY", 0, ini);
    // One offset other than 0 is enough to start the shift. It comes after all reads, so this load
    // still shows the old positions and the next one the new.
    if (!file.empty() && (panel.patchX || panel.patchY)) shiftLayout(file);
}

void CockpitPanelConfig::shiftLayout(const std::string& file) {
    // Only keys the file has are moved; none is created. Loaded values stay until the next load.
    // Each key is written once, so the file as it was before the first write answers every read.
    const plat::ini::View ini(file);
    auto shift = [&](const char* section, const char* key, int by) {
        // Without this test a missing key would be written as its fallback of 1 plus the shift,
        // fixing a position that until then followed the default. A present OffsetX of 100 with a
        // shift of 5 becomes 105.
        if (!hasKey(section, key, ini)) return;
        writeIntKey(section, key, sat(int64_t(readInt(section, key, 1, ini)) + by), file);
    };
    const int dx = panel.patchX, dy = panel.patchY;
    // The request is set to 0 in the file, or every load would move the layout again by the same
    // amount. This is done before the moves, so a run that stops halfway is not repeated on top of
    // itself.
    for (const char* key : {"PatchPanelOffsetX", "PatchPanelOffsetY"})
        if (hasKey("PANEL", key, ini)) writeIntKey("PANEL", key, 0, file);
    for (const char* s : {"LENHORIZON", "PANELRWR"}) shift(s, "CenterX", dx), shift(s, "CenterY", dy);
    for (const char* s : {"PANELVARIO", "PANELAOA"}) shift(s, "OffsetX", dx), shift(s, "OffsetY", dy);
    // Rectangle edges missing from the MFD000 to MFD002 sections follow at the next load, since
    // their defaults are computed from these offsets.
    for (const char* side : {"Left", "Middle", "Right"}) {
        shift("MFD", (std::string(side) + "OffsetX").c_str(), dx);
        shift("MFD", (std::string(side) + "OffsetY").c_str(), dy);
    }
    char section[32];
    // Moves only the offsets. A lamp's Left, Top, Right and Bottom, like a needle's texture keys,
    // address the source picture and must stay.
    auto moveSection = [&](const char* s) { shift(s, "OffsetX", dx), shift(s, "OffsetY", dy); };
    for (int i = 0; i <= 8; ++i) std::snprintf(section, sizeof section, "LIGHT%03d", i), moveSection(section);
    for (int i = 0; i <= 3; ++i) std::snprintf(section, sizeof section, "SLIGHT%03d", i), moveSection(section);
    moveSection("LIGHT009");
    // The ten sections of kGaugeSections in another order, and the digital fuel readout. The list
    // is separate, so a gauge added there must be added here to move with the rest.
    for (const char* s : {"SPEEDCLOCK", "ALTITUDELOCK", "FUELCLOCK", "RPMCLOCK", "VARIOCLOCK", "TEMPCLOCK",
                          "THROTTLECLOCK", "RPMCLOCKSECONDARY", "TEMPCLOCKSECONDARY", "THROTTLECLOCKSECONDARY",
                          "FUELDIGITAL"})
        moveSection(s);
    // These two sections spell their keys OffX and OffY, so moveSection would find nothing in
    // them.
    for (const char* s : {"CHAFF", "FLARE"}) shift(s, "OffX", dx), shift(s, "OffY", dy);
    plat::log::info("cockpit: layout %s shifted by (%d, %d); it takes effect at the next load", file.c_str(), dx, dy);
}
