/*
 * Supplies the behaviour shared by articulations: rotating lights and the radar step.
 * startLightRotation schedules a repeating event that writes straight into the light's entry in
 * _lightAngles, and _lightEvents keeps its handle for cancelling. An event must therefore be
 * cancelled before the articulation goes away.
 */
#include "visuals/Articulation.h"

#include <cmath>
#include <string>

#include "CEntity/EntityComponents.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "kernel/AngleDegrees.h"

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

class LightRotationEvent : public SimEvent {
public:
    // The event holds a bare pointer into the articulation's map. Map entries do not move when
    // other lights are added, so it stays valid as long as the articulation lives.
    LightRotationEvent(float* angle, int rate) : _angle(angle), _rate(rate) {}
    int execute() override {
        // Whole degrees plus the rate, kept within a turn, then back into (-pi, pi].
        int d = int(AngleDegrees::fromRadians(*_angle).value()) + _rate;
        if (d < 0) d += 360;
        else if (d > 360) d -= 360;
        // A sum of -10 was raised to 350 and comes back as -10 below; 190 becomes -170, and 360
        // becomes 0.
        float deg = std::fmod(float(d), 360.0f);
        if (deg > 180.0f) deg -= 360.0f;
        float r = std::fmod(deg * kPi / 180.0f, 2.0f * kPi);
        if (r > kPi) r -= 2.0f * kPi;
        *_angle = r;
        return 1;
    }
    // The copy shares the angle pointer, so it turns the same light.
    SimEvent* clone() const override { return new LightRotationEvent(_angle, _rate); }
    std::string describe() const override { return "Light rotation event"; }

private:
    float* _angle;
    int _rate;
};

Articulation::~Articulation() {
    for (auto& [light, handle] : _lightEvents)
        if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(handle);
}

void Articulation::channelValues(double, int, int&, Vec3&, ChannelValues& values, int& extra) {
    extra = 0;
    values.push(0.0f);
}

void Articulation::reset() {
    for (auto& [light, handle] : _lightEvents)
        if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(handle);
    // Only the events go; each light keeps the angle it had reached.
    _lightEvents.clear();
}

void Articulation::startLightRotation(int light, bool yaw, int rate) {
    Vec3& angles = lightAngles(light);
    if (!theSimGameEventHandler) return;
    // One rotation a light: the one still running goes first.
    stopLightRotation(light);
    const uint32_t handle = theSimGameEventHandler->scheduleEvent(
        new LightRotationEvent(yaw ? &angles.z : &angles.x, rate), theSimGameEventHandler->getSimTime(), 0.1);
    // A zero handle is not recorded, so isLightRotating then answers false.
    if (handle) _lightEvents[light] = handle;
}

void Articulation::stopLightRotation(int light) {
    auto it = _lightEvents.find(light);
    if (it == _lightEvents.end()) return;
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(it->second);
    _lightEvents.erase(it);
}

Vec3& Articulation::lightAngles(int light) { return _lightAngles[light]; }

float Articulation::stepRadar(float& angle, float& lastStep, double now) const {
    // At most one step is taken in a call, however long the gap. Starting from zero, a call at 1.9
    // s gives 0, at 2.0 s gives 4 and at 3.9 s still 4.
    if (now - lastStep >= 2.0) {
        lastStep = float(now);
        angle += 4.0f;
    }
    return angle;
}

namespace {
// Every entity deletes its articulation, whichever its class, through this row.
[[maybe_unused]] const bool articulationRowFilled =
    (entityComponents.articulation.destroy = [](Articulation* articulation) { delete articulation; }, true);
}  // namespace
