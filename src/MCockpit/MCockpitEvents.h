#pragma once
// The scheduled events of the cockpit: its quick (0.25 s) and slow (2.0 s) updates, repeating
// voice warnings, the warning lights' turn-off, the switches' next state, the landing gear
// sequence and the landing request to the tower. Each describes itself by its header.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"
#include "kernel/PooledAllocation.h"

class MCockpit;
class SwitchStates;
class WarningLights;

// The scheduler's handle of an event, or 0 (no handler, or refused).
uint32_t scheduleCockpitEvent(SimEvent* event, double at, double interval);
// Cancels a kept handle and clears it; nothing for 0.
void cancelCockpitEvent(uint32_t& handle);
double cockpitNow();

class MCockpitQuickUpdateEvent : public SimEvent {
public:
    explicit MCockpitQuickUpdateEvent(MCockpit* cockpit) : _cockpit(cockpit) {}
    int execute() override;
    SimEvent* clone() const override { return new MCockpitQuickUpdateEvent(_cockpit); }
    std::string describe() const override;

private:
    MCockpit* _cockpit;
};

class CockpitSlowUpdateEvent : public SimEvent {
public:
    explicit CockpitSlowUpdateEvent(MCockpit* cockpit) : _cockpit(cockpit) {}
    int execute() override;
    SimEvent* clone() const override { return new CockpitSlowUpdateEvent(_cockpit); }
    std::string describe() const override;

private:
    MCockpit* _cockpit;
};

// Scheduled and cancelled again as the aircraft crosses a warning's bounds.
class MCockpitSoundEvent : public SimEvent, public PooledAllocation<MCockpitSoundEvent> {
public:
    MCockpitSoundEvent(MCockpit* cockpit, uint32_t sound) : _cockpit(cockpit), _sound(sound) {}
    int execute() override;
    SimEvent* clone() const override { return new MCockpitSoundEvent(_cockpit, _sound); }
    std::string describe() const override;
    uint32_t sound() const { return _sound; }

private:
    MCockpit* _cockpit;
    uint32_t _sound;
};

class IndicatorTurnOffEvent : public SimEvent {
public:
    IndicatorTurnOffEvent(WarningLights* lights, int index) : _lights(lights), _index(index) {}
    int execute() override;
    SimEvent* clone() const override { return new IndicatorTurnOffEvent(_lights, _index); }
    std::string describe() const override;

private:
    WarningLights* _lights;
    int _index;
};

class SpecialIndicatorNextStateEvent : public SimEvent {
public:
    SpecialIndicatorNextStateEvent(SwitchStates* switches, int index, double period, int direction)
        : _switches(switches), _index(index), _period(period), _direction(direction) {}
    int execute() override;
    SimEvent* clone() const override {
        return new SpecialIndicatorNextStateEvent(_switches, _index, _period, _direction);
    }
    std::string describe() const override;

private:
    SwitchStates* _switches;
    int _index;
    double _period;
    int _direction;
};

// Follows the door and leg angles of the flight model and sends the gear inputs in order.
// Phases: 0 and 1 lowering, 2 and 3 raising. The aircraft is held by identity: the event is
// not the cockpit's and may outlive it.
class GearEvent : public SimEvent {
public:
    static constexpr int kFirstPhase = 4;
    GearEvent(const EntityId& entity, bool lowering, int phase)
        : _entity(entity), _lowering(lowering), _phase(phase == kFirstPhase ? (lowering ? 0 : 2) : phase) {}
    int execute() override;
    SimEvent* clone() const override { return new GearEvent(_entity, _lowering, _phase); }
    std::string describe() const override;
    int phase() const { return _phase; }

private:
    EntityId _entity;
    bool _lowering;
    int _phase;
};

class RequestLandingEvent : public SimEvent {
public:
    int execute() override;
    SimEvent* clone() const override { return new RequestLandingEvent; }
    std::string describe() const override;
};
