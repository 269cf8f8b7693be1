#pragma once
// The listener pieces of an observation: the holder that calls the observing character back
// and one filter per kind of observation, each holding the observed entity by identity.
#include "CEntity/EntityId.h"
#include "SimApi/ScriptFrame.h"
#include "SimUnit/SimRegistration.h"

class ScriptCallbackHolder : public RegistrationAction {
public:
    explicit ScriptCallbackHolder(simapi::ScriptObserver* observer) : _observer(observer) {}
    void run(const GameEventRecord& event) override;
    RegistrationAction* clone() const override { return new ScriptCallbackHolder(_observer); }
    simapi::ScriptObserver* observer() const { return _observer; }

private:
    simapi::ScriptObserver* _observer;
};

class ScriptEventFilter : public RegistrationFilter {
public:
    const EntityId& observed() const { return _observed; }

protected:
    explicit ScriptEventFilter(const EntityId& observed) : _observed(observed) {}

private:
    EntityId _observed;
};

#define VEXA_SCRIPT_EVENT_FILTER(Name)                                          \
    class Name : public ScriptEventFilter {                                     \
    public:                                                                     \
        explicit Name(const EntityId& observed) : ScriptEventFilter(observed) {} \
        bool accept(const GameEventRecord& event) override;                     \
        RegistrationFilter* clone() const override { return new Name(*this); }  \
    };
// The subject was destroyed.
VEXA_SCRIPT_EVENT_FILTER(EventFilterDestroyed)
// The subject was hit by a gun while airborne.
VEXA_SCRIPT_EVENT_FILTER(EventFilterAAGunHits)
// The observed entity launched an air-to-air missile, a surface-to-air missile, or fired a
// ground-bound gun.
VEXA_SCRIPT_EVENT_FILTER(EventFilterEnemyAALaunch)
VEXA_SCRIPT_EVENT_FILTER(EventFilterSAMLaunch)
VEXA_SCRIPT_EVENT_FILTER(EventFilterAAAFire)
// The subject's warning receiver saw a surface-to-air threat.
VEXA_SCRIPT_EVENT_FILTER(EventFilterRWRSAMWarning)
#undef VEXA_SCRIPT_EVENT_FILTER

// A hit above the threshold.
class EventFilterHit : public ScriptEventFilter {
public:
    EventFilterHit(const EntityId& observed, int threshold) : ScriptEventFilter(observed), _threshold(threshold) {}
    bool accept(const GameEventRecord& event) override;
    RegistrationFilter* clone() const override { return new EventFilterHit(*this); }
    int threshold() const { return _threshold; }

private:
    int _threshold;
};
