#pragma once
// What the two stick-driven helicopter-style motions share: two state records used as a double
// buffer (controls change the working record, a commit copies it whole into the committed one
// that every query reads), the collective lever, the once-a-second touchdown check of the
// player's aircraft with its freeze and resume, and the thresholds of the touchdown test.
#include <cmath>
#include <cstdint>

#include "MMotion/Collective.h"
#include "MMotion/FlightMotionState.h"
#include "MMotion/MotionModel.h"
#include "MMotion/MotionStepEvent.h"

// True when the motion component moves the player's aircraft: the only one with a touchdown check.
bool movesPlayersAircraft(const MMotion* owner);
// A stick value in -1..1 as a position -5..5 (values outside are taken as their limit).
int stickPosition(float value);

template <class State>
class HoverFlightMotion : public MotionModel {
public:
    HoverFlightMotion(int type, int category, MMotion* owner) : MotionModel(type, category, owner) {
        _collective.setMotion(this);
    }
    ~HoverFlightMotion() override { MotionStepEvent::cancel(_cyclicUpdateEventId); }

    void initNonStateMemebers() override {
        _cyclicUpdateEventId = 0;
        wasAirborne = 1;
        stateChanged = 0;
    }
    bool isInHover(const SimTime&) override { return committed().hoverMode != 0; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }

    const State& committed() const { return _states[_committedIndex]; }
    State& working() { return _states[1 - _committedIndex]; }
    const State& workingState() const { return _states[1 - _committedIndex]; }
    void commitState() {
        _committedIndex = 1 - _committedIndex;
        working() = committed();
    }
    Collective& collective() { return _collective; }
    uint32_t cyclicUpdateEventId() const { return _cyclicUpdateEventId; }

    int lenientTouchdownTest = 1;
    int wasAirborne = 0;
    int stateChanged = 0;

    // The touchdown thresholds: above the ground, landing speeds and bank, the strict sink.
    static constexpr float kAirborneHeight = 0.3f;
    static constexpr float kLenientLandingSpeed = 10.2888f;
    static constexpr float kStrictLandingSpeed = 1.02888f;
    static constexpr float kLandingBank = 0.261f;
    static constexpr float kStrictSink = -6.08f;
    enum Mode { Airborne = 1, Landed = 2, Crashed = 3, Drowned = 4 };

    // The touchdown test on a height above the ground g, a velocity and a bank; writes the
    // airborne sink and flag.
    int classifyTouchdown(float hat, float ground, const Vec3& v, float roll) {
        const float hs = std::sqrt(v.x * v.x + v.y * v.y);
        if (hat > kAirborneHeight) {
            working().vzCrashTest = v.z;
            wasAirborne = 1;
            return Airborne;
        }
        const bool level = roll >= -kLandingBank && roll <= kLandingBank;
        if (lenientTouchdownTest) {
            if (!wasAirborne) return Landed;
            if (ground == 0.0f) return Drowned;
            return (hs > kLenientLandingSpeed || !level) ? Crashed : Landed;
        }
        if (working().vzCrashTest >= kStrictSink && level && hs <= kStrictLandingSpeed) return Landed;
        if (!wasAirborne) return Landed;
        return ground == 0.0f ? Drowned : Crashed;
    }
    // The turn radius of a roll step b at the lateral acceleration x: by step at walking speeds,
    // else from the target speed, no tighter than the record's smallest radius.
    float turnRadiusFor(float x, int b) const {
        const State& w = workingState();
        if (w.hoverMode != 0 || b == 0) return 0.0f;
        if (w.targetSpeed > 0.0f && w.targetSpeed < 40.0f) return turnRadiusForStep(b, w.targetSpeed);
        if (x == 0.0f) return 0.0f;
        float r = w.targetSpeed * w.targetSpeed / (0.2f * x) * 0.75f;
        if (r > 0.0f && r < w.minTurnRadius) r = w.minTurnRadius;
        if (r < 0.0f && r > -w.minTurnRadius) r = -w.minTurnRadius;
        return r;
    }
protected:
    void scheduleCyclic(const SimTime& time, void (*step)(MotionModel&, const SimTime&), const char* source,
                        const char* name) {
        MotionStepEvent::cancel(_cyclicUpdateEventId);
        _cyclicUpdateEventId = MotionStepEvent::schedule(this, step, source, name, time.seconds() + 1.0, 1.0);
    }
    // A freeze remembers whether the check ran, so that the resume brings it back.
    void cancelCyclic() {
        _checkedBeforeFreeze = _cyclicUpdateEventId != 0;
        MotionStepEvent::cancel(_cyclicUpdateEventId);
    }

    State _states[2];
    int _committedIndex = 0;
    uint32_t _cyclicUpdateEventId = 0;
    bool _checkedBeforeFreeze = false;
    Collective _collective;
};
