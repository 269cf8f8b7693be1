#pragma once
// The 2D panel's warning and status lamps, needle gauges, strip instruments and read-outs, with
// the clickable areas through which the pilot works gear, flaps, brakes, autopilot, ECM, fire
// extinguishers and master caution. Lamps move toward their status over their transition time
// and show the frame of their level; needles and strips are quads cut from the lamps picture.
#include <array>
#include <cstdint>
#include <string>

#include "CockpitRender/CR2DRotate.h"
#include "CockpitRender/ClickArea.h"
#include "CockpitRender/CockpitElement.h"
#include "CockpitRender/CockpitPanelConfig.h"

class CockpitDisplayData;
class CRMouse;
class CRPanel;

// A lamp's level between off (0) and full (1), moved toward its target by elapsed / duration
// each frame; a blinking lamp at full shows on and off every 300 ms. The panel's lamps and the
// 3D cockpit's lamps and gear handle follow this one rule.
struct LampPhase {
    float level = 0;
    int blinkAccum = 0;
    bool blinkOn = true;
    // The level shown this frame.
    float step(float target, int elapsed, int duration, bool blink);
};

class CRPanelIndicatorLights : public CockpitElement {
public:
    static constexpr int kLights = 11, kThreeState = 4, kAllLights = kLights + kThreeState;
    static constexpr int kMaxGauges = 10, kMaxStrips = 4;
    static constexpr int kBlinkMs = 300;
    static constexpr int kMaxAreas = 40;

    struct Light {
        bool active = false;
        bool threeState = false;
        CRRectF dst;
        int frames = 0;
        std::array<CRRectF, CockpitLamp::kMaxFrames> src{};
        int duration = 1;
        bool blink = false;
        LampPhase phase;
        int frame = 0, drawnFrame = -1;
        bool dirty = false;
        int frameChanges = 0;
    };
    struct Gauge {
        int section = 0;  // the index of its section in the settings' gauge list
        float pivotX = 0, pivotY = 0, radius = 0;
        int needles = 0;
        std::array<CR2DRotate, CockpitGauge::kMaxNeedles> quads{};
        std::array<float, CockpitGauge::kMaxNeedles> radiansPerUnit{}, angleOffset{};
        ClickArea area;
    };
    struct Strip {
        float divisor = 1;
        CRRectF window;  // on the panel, scaled
        int left = 0, top = 0, right = 0, bottom = 0, panelHeight = 0;
        bool vario = true;
    };

    CRPanelIndicatorLights(CRPanel* panel, CRMouse* mouse) : _panel(panel), _mouse(mouse) {}
    ~CRPanelIndicatorLights() override { unload(); }

    bool load(const CockpitPanelConfig& config) override;
    void unload() override;
    bool layout(int x, int y, int width, int height) override;
    bool draw3D(plat::d3d::Device* device) override;
    bool drawDC(plat::gfx2d::DC* dc) override;
    void registerAreas();
    void unregisterAreas();

    void setData(const CockpitDisplayData* data) { _data = data; }
    void setFrameTime(uint32_t ms) { _frameTime = ms; }
    // Loads the lamp and gauge records without the lamps picture (tests).
    void loadRecords(const CockpitPanelConfig& config);

    bool loaded() const { return _loaded; }
    const Light& light(int i) const { return _lights[size_t(i)]; }
    int gaugeCount() const { return _gaugeCount; }
    int stripCount() const { return _stripCount; }
    const Gauge& gauge(int i) const { return _gauges[size_t(i)]; }
    // The needle angle of a gauge's first needle for a value (negated: clockwise on screen).
    float needleAngle(int gauge, int needle, float value) const;
    float gaugeValue(int section) const;
    int areaCount() const { return _areaCount; }
    const ClickArea& area(int i) const { return _areas[size_t(i)]; }

private:
    void addArea(const char* help, const CRRectF& rect, int event, int value);
    void stepLight(Light& l, int status, int elapsed);

    CRPanel* _panel;
    CRMouse* _mouse;
    const CockpitDisplayData* _data = nullptr;
    bool _loaded = false, _records = false;
    float _sx = 1, _sy = 1;
    int _offsetX = 0, _offsetY = 0;
    uint32_t _frameTime = 0, _lastLayout = 0;
    bool _firstLayout = true;
    std::array<Light, kAllLights> _lights{};
    std::array<Gauge, kMaxGauges> _gauges{};
    int _gaugeCount = 0;
    std::array<Strip, kMaxStrips> _strips{};
    int _stripCount = 0;
    TextureCacheEntry* _texture = nullptr;
    int _textureWidth = 1, _textureHeight = 1;
    std::array<ClickArea, kMaxAreas> _areas{};
    std::array<CRRectF, kMaxAreas> _areaRects{};
    std::array<int, kMaxAreas> _areaLight{};
    int _areaCount = 0;
    bool _registered = false;
    CRPoint _chaff, _flare;
    CockpitReadout _fuel;
    plat::gfx2d::FontPtr _font;
};
