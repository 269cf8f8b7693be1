/*
 * Turns display data into a list of model parts to draw, each with its angle values. bind looks up
 * the configured part and texture names once and keeps indexes, reader functions and factors;
 * animate then works from those alone, moving lamp levels on by the time since its last call and
 * recomputing the ball's texture corners. Display textures take another path: bind hands them to
 * the MFD handler, some with a page that this object owns. A new bind drops everything the
 * previous one set up.
 */
#include "CockpitRender/CR3DInstruments.h"

#include <algorithm>
#include <cstdio>

#include "CockpitRender/CR2DBackRotate.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/OBJECTSLAYER/TextureListItem.h"
#include "platform/crt.h"

namespace {

// These readers capture nothing, so a gauge can hold one as a plain Field pointer and animate can
// call it without allocating.
float speed(const CockpitDisplayData& d) { return d.hud().airspeed; }
float altitudeFeet(const CockpitDisplayData& d) { return d.altitudeFeet(); }
float fuel(const CockpitDisplayData& d) { return d.engine1().fuel; }
float vario(const CockpitDisplayData& d) { return d.hud().verticalSpeedFpm; }
float rpm1(const CockpitDisplayData& d) { return d.engine1().rpm; }
float rpm2(const CockpitDisplayData& d) { return d.engine2().rpm; }
float throttle1(const CockpitDisplayData& d) { return d.engine1().throttle; }
float throttle2(const CockpitDisplayData& d) { return d.engine2().throttle; }

// Pads to three digits and lets longer numbers run on: 7 gives 007, 1200 gives 1200.
void chaffText(const CockpitDisplayData& d, char* out, size_t size) { std::snprintf(out, size, "%03d", d.storesPage().chaff); }
void flareText(const CockpitDisplayData& d, char* out, size_t size) { std::snprintf(out, size, "%03d", d.storesPage().flares); }

TextureListItem* findTexture(const std::vector<CR3DInstruments::Texture>& list, const std::string& name) {
    for (const auto& t : list)
        if (plat::crt::stricmp(t.name.c_str(), name.c_str()) == 0) return t.item;
    return nullptr;
}

}  // namespace

// The first match wins, and entries with a negative index are passed over. A result of -1 may be
// stored as it is, since add in animate drops negative parts.
int CR3DInstruments::find(const std::vector<Name>& parts, const std::string& name) {
    for (const Name& n : parts)
        if (n.index >= 0 && plat::crt::stricmp(n.name.c_str(), name.c_str()) == 0) return n.index;
    return -1;
}

float CR3DInstruments::phase(Lamp& l, float target, int elapsed) {
    return l.phase.step(target, elapsed, l.duration, l.blink);
}

bool CR3DInstruments::bind(const std::vector<Name>& parts, const std::vector<Texture>& textures,
                           const CR3DCockpitConfig& c, const CockpitPanelConfig& panel, CRMfdsHandler* handler) {
    unbind();
    auto bindLamp = [&](Lamp& out, const CR3DCockpitConfig::Lamp& in) {
        int found = 0;
        // Frames are taken up to the first missing part, so the stored ones have no gap: when the
        // second of three names is not found, the lamp gets one frame. Longer configured lists are
        // cut to kLampParts.
        for (int f = 0; f < in.frames && found < kLampParts; ++f) {
            const int p = find(parts, in.frameNames[size_t(f)]);
            if (p < 0) break;
            out.parts[size_t(found++)] = p;
        }
        // A lamp without parts stays disabled, so an enabled one has at least one frame and frames
        // - 1 in animate cannot go negative.
        if (found == 0) return;
        out.enabled = true, out.duration = in.duration, out.blink = in.blink != 0, out.frames = found;
    };
    for (int i = 0; i < kLamps; ++i) bindLamp(_lamps[size_t(i)], c.lamps[size_t(i)]);
    for (int i = 0; i < kSmallLamps; ++i) bindLamp(_smallLamps[size_t(i)], c.smallLamps[size_t(i)]);
    using G = CR3DCockpitConfig;
    // factorOf names the record whose radiansPerUnit is used. The small altitude needle borrows
    // the main one's at a tenth: if that turns once in 1000 feet, the small one turns once in
    // 10000. A null field leaves the needle at 0.
    const struct {
        int record;
        Field field;
        float scale;
        int factorOf;
    } kBindings[] = {
        {G::kSpeed, &speed, 1, G::kSpeed},           {G::kAltitude, &altitudeFeet, 1, G::kAltitude},
        {G::kAltitudeSmall, &altitudeFeet, 0.1f, G::kAltitude}, {G::kFuel, &fuel, 1, G::kFuel},
        {G::kVario, &vario, 1, G::kVario},           {G::kRpm, &rpm1, 1, G::kRpm},
        {G::kRpm2, &rpm2, 1, G::kRpm2},              {G::kTemp, nullptr, 1, G::kTemp},
        {G::kTemp2, nullptr, 1, G::kTemp2},          {G::kThrottle, &throttle1, 1, G::kThrottle},
        {G::kThrottle2, &throttle2, 1, G::kThrottle2},
    };
    for (const auto& b : kBindings) {
        const int p = find(parts, c.gauges[size_t(b.record)].frameName);
        // Needles that are not found take no slot, so gauge numbers run without gaps and need not
        // match the config's Gauge values.
        if (p < 0 || _gaugeCount >= kMaxGauges) continue;
        Gauge& g = _gauges[size_t(_gaugeCount++)];
        g.enabled = true, g.part = p;
        g.field[1] = b.field;
        g.factor[1] = c.gauges[size_t(b.factorOf)].radiansPerUnit * b.scale;
    }
    if (handler) {
        for (int d = 0; d < 3; ++d) {
            char name[24];
            std::snprintf(name, sizeof name, "MFD%02d.BMP", d + 1);
            TextureListItem* t = findTexture(textures, name);
            if (!t || !t->entry) continue;
            if (plat::surf::Surface* s = CRUtils::rendererTextureSurface(t->entry)) CRUtils::setSourceColorKey(s, 0x3F0000);
            handler->addTarget(nullptr, nullptr, nullptr, t->entry, d, nullptr);
        }
        if (TextureListItem* t = findTexture(textures, c.rwrTexture)) {
            auto rwr = std::make_unique<CR3DPanelRwr>();
            if (rwr->create(panel.cockpitsFolder, t)) {
                // The handler gets a bare pointer while ownership stays here; moving the
                // unique_ptr into _rwr leaves the page at the same address.
                handler->addTarget(nullptr, nullptr, nullptr, t->entry, -1, rwr.get());
                _rwr = std::move(rwr);
            }
        }
        for (auto [name, text, slot] : {std::tuple{&c.chaffTexture, &chaffText, &_chaff}, std::tuple{&c.flareTexture, &flareText, &_flare}})
            if (TextureListItem* t = findTexture(textures, *name)) {
                auto counter = std::make_unique<CR3DPanelText>();
                if (counter->create(t, text)) {
                    handler->addTarget(nullptr, nullptr, nullptr, t->entry, -1, counter.get());
                    *slot = std::move(counter);
                }
            }
    }
    _stick = find(parts, c.stick);
    _gear = Lamp{};
    _gear.parts[0] = find(parts, c.gearHandle);
    _gear.duration = kGearPeriod;
    if (TextureListItem* t = findTexture(textures, "ADI.bmp"); t && t->vertices && t->vertexCount == 4) {
        _ball = true;
        // Corners by model x and y: top-left has the smallest x and the largest y.
        std::array<const plat::d3d::Vertex*, 4> v{};
        for (int i = 0; i < 4; ++i) v[size_t(i)] = &t->vertices[i];
        std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->x < b->x; });
        auto byY = [](auto*& a, auto*& b) {
            if (a->y < b->y) std::swap(a, b);
        };
        byY(v[0], v[1]);  // left: top first
        byY(v[2], v[3]);  // right: top first
        // Clockwise order: top left, top right, bottom right, bottom left.
        const plat::d3d::Vertex* corners[4] = {v[0], v[2], v[3], v[1]};
        for (int i = 0; i < 4; ++i) _ballCorners[i][0] = corners[i]->x, _ballCorners[i][1] = corners[i]->y;
    }
    _glass = find(parts, c.hudGlass);
    _canopy = find(parts, c.canopy);
    // Makes the next animate count no elapsed time, so the time before this bind cannot move the
    // lamps.
    _started = false;
    // Only a missing canopy makes the result false; whatever else was found is bound all the same.
    return _canopy >= 0;
}

void CR3DInstruments::unbind() {
    for (Lamp& l : _lamps) l = Lamp{};
    for (Lamp& l : _smallLamps) l = Lamp{};
    for (Gauge& g : _gauges) g = Gauge{};
    _gaugeCount = 0;
    _rwr.reset();
    _chaff.reset();
    _flare.reset();
    _gear = Lamp{};
    _stick = _glass = _canopy = -1;
    _ball = false;
}

bool CR3DInstruments::animate(uint32_t time, const CockpitDisplayData& d, Animation* out, int& count) {
    count = 0;
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 it is 32.
    const int elapsed = _started ? int(time - _lastTime) : 0;
    auto add = [&](int part, float a, float b, float c) {
        if (part < 0 || count >= kMaxAnimations) return;
        out[count++] = Animation{part, {a, b, c}};
    };
    const auto& lights = d.warningLights();
    for (int i = 0; i < kLamps; ++i) {
        Lamp& l = _lamps[size_t(i)];
        if (!l.enabled) continue;
        const float f = phase(l, lights[size_t(i)] == 1 ? 1.0f : 0.0f, elapsed);
        // The level picks the frame, rounded down: with four frames, 0.5 gives 1.5 and so frame 1,
        // and the last frame needs the full 1.0.
        add(l.parts[size_t(int(f * float(l.frames - 1)))], 0, 0, 0);
    }
    const auto& states = d.specialIndicators();
    for (int k = 0; k < kSmallLamps; ++k) {
        Lamp& l = _smallLamps[size_t(k)];
        if (!l.enabled) continue;
        const int s = states[size_t(k)];
        // State 1 aims at the middle level, 2 at the full one, and other values at dark.
        const float f = phase(l, s == 1 ? 0.5f : s == 2 ? 1.0f : 0.0f, elapsed);
        add(l.parts[size_t(int(f * float(l.frames - 1)))], 0, 0, 0);
    }
    for (int i = 0; i < _gaugeCount; ++i) {
        const Gauge& g = _gauges[size_t(i)];
        float v[3];
        for (int k = 0; k < 3; ++k) v[k] = g.field[size_t(k)] ? g.field[size_t(k)](d) * g.factor[size_t(k)] : 0.0f;
        add(g.part, v[0], v[1], v[2]);
    }
    add(_stick, 0, 0, 0);
    if (_gear.parts[0] >= 0) add(_gear.parts[0], phase(_gear, lights[9] == 1 ? 1.0f : 0.0f, elapsed), 0, 0);
    if (_ball) {
        // Degrees, brought into the range above -180 up to 180: 190 becomes -170, which makes the
        // second argument below 234.
        float pitch = d.hud().pitch * 57.29578f;
        while (pitch > 180) pitch -= 360;
        while (pitch <= -180) pitch += 360;
        CR2DBackRotate::textureCorners(64, 64 - pitch, 2, 2, d.hud().roll, 128, 128, CRRectF{-64, -64, 64, 64}, _ballUv);
    }
    if (glassDetail) {
        // Night lighting hides the HUD glass but not the canopy.
        if (_glass >= 0 && !d.hud().nightLighting) add(_glass, 0, 0, 0);
        add(_canopy, 0, 0, 0);
    }
    _lastTime = time, _started = true;
    return true;
}
