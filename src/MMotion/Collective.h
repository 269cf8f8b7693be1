#pragma once
// The collective lever of the helicopter motions. A new level is stored at once, but the owner
// is told at most every 0.333 s, so that a lever swept through its range re-plans the climb a
// few times instead of once per input.
#include <cstdint>

#include "kernel/SimTime.h"

class MotionModel;

class Collective {
public:
    static constexpr float kMinLevel = 10.0f;
    static constexpr float kMaxLevel = 100.0f;
    static constexpr double kUpdateDelay = 0.333;

    Collective() = default;
    ~Collective() { cancelPendingUpdate(); }
    Collective(const Collective&) = delete;
    Collective& operator=(const Collective&) = delete;

    void setMotion(MotionModel* motion) { _motion = motion; }
    MotionModel* motion() const { return _motion; }
    // Clamped to 10..100; the owner hears of it 0.333 s after the first change of a burst.
    void setLevel(const SimTime& time, float level);
    void cancelPendingUpdate();
    // The update event's run: a throttle input of -1 tells the owner to apply the stored level.
    void deliverUpdate(const SimTime& time);

    float level() const { return _level; }
    uint32_t pendingEvent() const { return _pendingEvent; }
    const SimTime& lastChangeTime() const { return _lastChangeTime; }
    const SimTime& lastEventTime() const { return _lastEventTime; }

private:
    SimTime _lastChangeTime = 0.0;
    SimTime _lastEventTime = 0.0;
    float _level = 70.0f;
    MotionModel* _motion = nullptr;
    uint32_t _pendingEvent = 0;
};
