#pragma once
// The moving parts of an entity's model: whether each part is shown, where it pivots and by
// which angles it turns about the axes its model stores, and the angles of its rotating lights.
// The display asks it for every drawn part, every frame.
#include <cstdint>
#include <map>

#include "kernel/Vec3.h"

class CEntity;

// The angles (radians) a part turns by about its axes, in axis order; at most four.
struct ChannelValues {
    float value[4] = {0, 0, 0, 0};
    int count = 0;
    void push(float v) {
        if (count < 4) value[count++] = v;
    }
};

class Articulation {
public:
    explicit Articulation(CEntity* owner) : _owner(owner) {}
    // Cancels the light rotations still scheduled (their events point into this component).
    virtual ~Articulation();
    Articulation(const Articulation&) = delete;
    Articulation& operator=(const Articulation&) = delete;

    // visible starts at 1 and position at the part's pivot from the caller; extra is set to 0.
    virtual void channelValues(double time, int code, int& visible, Vec3& position, ChannelValues& values, int& extra);
    virtual int attachedPartCount() const { return 0; }
    // Back to the rest position: no light turning.
    virtual void reset();

    // Turns a light at a rate in degrees per 0.1 s tick about its yaw (or pitch) axis; a later
    // call for the same light replaces the rotation still running.
    void startLightRotation(int light, bool yaw, int rate);
    void stopLightRotation(int light);
    bool isLightRotating(int light) const { return _lightEvents.count(light) != 0; }
    // The light's angles in radians (x pitch, z yaw); a zero entry is made when missing.
    Vec3& lightAngles(int light);

    CEntity* owner() const { return _owner; }

protected:
    // The radar rule: 4 degrees more every 2 s of simulation time.
    float stepRadar(float& angle, float& lastStep, double now) const;

private:
    CEntity* _owner;
    std::map<int, uint32_t> _lightEvents;
    std::map<int, Vec3> _lightAngles;
};

// Every 0.1 s: one step of a rotating light's angle.
class LightRotationEvent;
