#pragma once
// The layout of a 2D cockpit, read from the cockpits folder's "Cockpits.ibx", the cockpit's
// optional "panel.ibx" (an index of layout levels) and the layout folder's "cockpit.ibx".
// Every key has its default, so a missing file or key still gives a usable layout. Each
// drawing part of the cockpit takes what it needs from here.
#include <array>
#include <cstdint>
#include <string>

#include "CockpitRender/CRUtils.h"
#include "platform/video/gfx2d.h"

namespace plat::ini {
class View;
}

// One indicator lamp; frames are stacked downward in the lamp picture.
struct CockpitLamp {
    static constexpr int kMaxFrames = 5;
    virtual ~CockpitLamp() = default;
    // The source rectangle of the frame to show.
    virtual CRRect frameRect() const;

    int32_t x = 1, y = 1;
    int32_t width = 0, height = 0;
    int32_t active = 0;
    int32_t blink = 0;
    int32_t blinkPhase = 0;
    int32_t left = 1, top = 1;
    int32_t state = 0;
    int32_t x2 = 1;
    int32_t duration = 1;
    int32_t numFrames = 0;
    std::array<CRPoint, kMaxFrames> frames{};
};

// The lamp that steps through its frames on its own.
struct CockpitCyclingLamp : CockpitLamp {
    CRRect frameRect() const override;
    int32_t currentFrame = 0;
    int32_t timePerFrame = 0;
    int32_t cycleFrames = 0;
};

struct CockpitNeedle {
    CRRect texture{147, 0, 162, 22};
    CRPoint centre{155, 0};
    float angleOffset = 0;
    float radiansPerUnit = 0;
};

struct CockpitGauge {
    static constexpr int kMaxNeedles = 3;
    int32_t active = 0;
    int32_t x = 1, y = 1;
    int32_t radius = 1;
    float angleOffset = 0;
    plat::gfx2d::Pen pen;
    // 0 when the full-turn value is not positive: such a needle stays put.
    float radiansPerUnit = 0;
    int32_t needleCount = 0;
    std::array<CockpitNeedle, kMaxNeedles> needles{};
};

struct CockpitReadout {
    int32_t active = 0;
    int32_t x = 1, y = 1;
    uint32_t colour = 0xFFFFFF;
};

class CockpitPanelConfig {
public:
    static constexpr int kLightCount = 11;
    static constexpr int kSmallLightCount = 4;
    static constexpr int kGaugeCount = 10;
    static constexpr int kMfdCount = 3;
    static constexpr const char* kGaugeSections[kGaugeCount] = {
        "SPEEDCLOCK", "ALTITUDELOCK", "FUELCLOCK", "VARIOCLOCK", "RPMCLOCK", "TEMPCLOCK", "THROTTLECLOCK",
        "RPMCLOCKSECONDARY", "TEMPCLOCKSECONDARY", "THROTTLECLOCKSECONDARY"};

    struct Panel {
        int32_t offsetX = 0, offsetY = 0, width = 640, height = 480;
        std::string fileName = "NULL";
        float azimuthDeg = 90, elevationDeg = 15;
        int32_t maskFixLeft = -1, maskFixRight = -1;
        std::string lightsFileName = "lights.tga";
        int32_t patchX = 0, patchY = 0;
    };
    struct LenHorizon {
        std::string fileName = "NULL";
        int32_t active = 0, centerX = 0, centerY = 0, centerX2 = 0, centerY2 = 0, radius = 0, radius2 = 0;
    };
    struct Horizon {
        int32_t radius = 40;
        float scale = 1.0f;
        plat::gfx2d::Brush sky{10513660}, ground{39860};
    };
    struct PanelRwr {
        int32_t active = 0, centerX = 0, centerY = 0, radius = 0;
    };
    struct Tape {
        int32_t active = 0, offsetX = 0, offsetY = 0, panelHeight = 0, left = 76, top = 53, right = 90, bottom = 172;
    };
    struct Hud {
        int32_t width = 302, height = 183, maskOffsetX = 37, maskOffsetY = 17, maskOffsetY2 = 141, centerY = 130,
                gunRetPositionY = 150, borePositionY = 150, vertSclOffY = 150, txtOffX = 30, txtOffY = 80,
                leftBorder = 98, topBorder = 70, rightBorder = 98, bottomBorder = 70, dash = 0, showHorizon = 1,
                showLRScales = 1, left = 799, top = 24, right = 994, bottom = 162, altitudeOffsetX = -20,
                altitudeOffsetY = -10, speedOffsetX = 20, speedOffsetY = -10, headingOffsetX = 0,
                headingOffsetY = 0, boreOffset = -50, reticleOffset = -20, leftLadderSize = 102,
                rightLadderSize = 102, topLadderSize = 114;
    };
    // Index 0 left, 1 right, 2 middle.
    struct Mfd {
        int32_t active = 1, mouseActive = 1, offsetX = 0, offsetY = 0;
        CRRect rect;
    };
    struct MapFrame {
        int32_t left = 233600, bottom = 257930, right = 481281, top = 718080;
    };

    CockpitPanelConfig() = default;

    // Resolves the folders and reads every file; 1. Missing files leave the defaults.
    int load(const std::string& cockpitsFolder, int cockpitNumber, int level);
    // The cockpit folder and the layout folder; empty folders (logged) when the names from
    // the files would leave the cockpits folder.
    void resolveCockpitFolder(const std::string& cockpitsFolder, int cockpitNumber, int level,
                              std::string& layoutFolder);
    static void stripChar(std::string& text, char c);
    static void writeIntKey(const char* section, const char* key, int value, const std::string& file);

    bool loaded = false;
    std::string cockpitsFolder;
    std::string cockpitFolder;
    std::string layoutFolder;
    std::string panelPicturePath;
    std::string cockpit3DModel = "3DCockpit\\panel.p3d";
    float cockpit3DScale = 2.0f;
    std::string helpFileName = "[none]";
    int32_t addFrMessage = 0;
    int32_t debug = 0;
    MapFrame mapFrame;

    Panel panel;
    LenHorizon lenHorizon;
    Horizon horizon;
    PanelRwr panelRwr;
    Tape panelVario, panelAoa;
    Hud hud;
    std::array<Mfd, kMfdCount> mfds{};
    int32_t activeMfdCount = 0;
    int32_t menuFlirOn = 1;
    std::array<CockpitLamp, kLightCount> lights{};
    std::array<CockpitLamp, kSmallLightCount> smallLights{};
    CockpitCyclingLamp cyclingLamp;
    std::array<CockpitGauge, kGaugeCount> gauges{};
    CockpitReadout fuelDigital;
    CRPoint chaff{36, 36}, flare{36, 36};
    int32_t jtidsAvailable = 0;

private:
    void readLayout(const std::string& file);
    // Panel placement values a panel cannot have go back to their defaults, said in one line.
    void refuseOutOfRange(const std::string& file);
    void readLamp(CockpitLamp& lamp, const char* section, bool canBlink, int defaultFrames, const plat::ini::View& ini);
    void readGauge(CockpitGauge& gauge, const char* section, const plat::ini::View& ini);
    void shiftLayout(const std::string& file);
};
