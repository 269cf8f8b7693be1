#pragma once
// The 3D cockpit model's live instruments: lamps whose frame parts follow the warning lights,
// needle gauges turned by the display data, the stick, the gear handle, the HUD glass and the
// canopy, the attitude ball's texture corners, and the model's display textures handed to the
// MFD handler (the three MFD screens, the radar warning scope and the chaff and flare counters).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/CR3DPanelRwr.h"
#include "CockpitRender/CR3DPanelText.h"
#include "CockpitRender/CR3DCockpitConfig.h"
#include "CockpitRender/CRPanelIndicatorLights.h"

class CockpitDisplayData;
class CockpitPanelConfig;
class CRMfdsHandler;
struct TextureListItem;

class CR3DInstruments {
public:
    static constexpr int kLamps = 11, kSmallLamps = 4, kLampParts = 4, kMaxGauges = 20, kMaxAnimations = 256;
    static constexpr int kGearPeriod = 850;

    struct Name {
        std::string name;
        int index = -1;
    };
    struct Texture {
        std::string name;
        TextureListItem* item = nullptr;
    };
    // One part to draw and up to three angle values for it.
    struct Animation {
        int part = -1;
        float value[3] = {};
    };
    using Field = float (*)(const CockpitDisplayData&);
    struct Lamp {
        bool enabled = false, blink = false;
        int duration = 1, frames = 0;
        std::array<int, kLampParts> parts{-1, -1, -1, -1};
        LampPhase phase;
    };
    struct Gauge {
        bool enabled = false;
        int part = -1;
        std::array<float, 3> factor{};
        std::array<Field, 3> field{};
    };

    // Whether the renderer draws the cockpit's glass (HUD glass and canopy).
    static inline bool glassDetail = true;

    CR3DInstruments() = default;
    ~CR3DInstruments() { unbind(); }

    // True when the canopy was found. The handler may be null (no display textures then).
    bool bind(const std::vector<Name>& parts, const std::vector<Texture>& textures, const CR3DCockpitConfig& config,
              const CockpitPanelConfig& panel, CRMfdsHandler* handler);
    void unbind();
    // Fills out (room for kMaxAnimations) and its count; no allocation.
    bool animate(uint32_t timeMs, const CockpitDisplayData& data, Animation* out, int& count);

    // The panel lamps' phase rule (LampPhase) with this lamp's duration and blink. The shown
    // level, 0..1.
    static float phase(Lamp& lamp, float target, int elapsed);

    const Lamp& lamp(int i) const { return _lamps[size_t(i)]; }
    const Lamp& smallLamp(int i) const { return _smallLamps[size_t(i)]; }
    int gaugeCount() const { return _gaugeCount; }
    const Gauge& gauge(int i) const { return _gauges[size_t(i)]; }
    bool hasBall() const { return _ball; }
    const float* ballTexture() const { return _ballUv; }
    bool rwrBound() const { return _rwr != nullptr; }
    int stickPart() const { return _stick; }
    int gearPart() const { return _gear.parts[0]; }

private:
    static int find(const std::vector<Name>& parts, const std::string& name);

    std::array<Lamp, kLamps> _lamps{};
    std::array<Lamp, kSmallLamps> _smallLamps{};
    std::array<Gauge, kMaxGauges> _gauges{};
    int _gaugeCount = 0;
    std::unique_ptr<CR3DPanelRwr> _rwr;
    std::unique_ptr<CR3DPanelText> _chaff, _flare;
    Lamp _gear;
    int _stick = -1, _glass = -1, _canopy = -1;
    bool _ball = false;
    float _ballCorners[4][2] = {};
    float _ballUv[8] = {};
    uint32_t _lastTime = 0;
    bool _started = false;
};
