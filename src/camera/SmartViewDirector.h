#pragma once
// The smart (automatic) view of slot 0: a state machine that strings fly-by, target, wingman,
// front, chase and weapon views together, each step scheduled as a SmartViewEvent, and that
// reacts to weapon releases and to missiles launched at the player.
#include <cstdint>

#include "camera/CameraMode.h"

class SmartViewDirector {
public:
    void reset();
    void start(const CameraTargets& targets, int slot);
    // One step of the state machine.
    void choose(const CameraTargets& targets);
    // Code 7 mount-point view, 8 a weapon released (second target the weapon), 9 a missile
    // launched at the player.
    void notify(const CameraTargets& targets, int code);
    // Replaces the pending step by a SmartViewEvent at the time.
    void schedule(const CameraTargets& targets, double time, int code);

    int state() const { return _state; }
    void setState(int state) { _state = state; }
    uint32_t pendingStep() const { return _pending; }
    bool alternate() const { return _alternate != 0; }
    int slot() const { return _slot; }

private:
    void cancelPending();
    // A step not kept as the pending one.
    void scheduleLoose(const CameraTargets& targets, double time, int code);
    bool switchTo(int type, const CameraTargets& targets);

    int _state = 0;
    uint32_t _pending = 0;
    unsigned char _alternate = 0;
    int _slot = 0;
};
