#pragma once
// The ejection's timer: with seatPhase the seats fire; otherwise one of the four steps of the
// parachute opening. It holds the aircraft's identity; an aircraft gone does nothing.
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class EjectDelayEvent : public SimEvent {
public:
    EjectDelayEvent(CEntity* aircraft, bool seatPhase, int openingStep);
    int execute() override;
    // The clone starts the opening at its first step.
    SimEvent* clone() const override;
    std::string describe() const override { return "Eject delay event"; }
    bool rescheduleFromNow() const override { return false; }

    const EntityId& aircraft() const { return _aircraft; }
    bool seatPhase() const { return _seatPhase; }
    int openingStep() const { return _openingStep; }

private:
    EntityId _aircraft;
    bool _seatPhase;
    int _openingStep;
};
