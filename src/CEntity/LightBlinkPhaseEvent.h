#pragma once
// A light blinking with unequal phases: each run inverts the light and schedules the next
// phase after the on time (now on) or the off time (now off).
#include "CEntity/EntityRef.h"
#include "SimUnit/SimEvent.h"

class LightBlinkPhaseEvent : public SimEvent {
public:
    LightBlinkPhaseEvent(const EntityRef& entity, int light, float onTime, float offTime)
        : _entity(entity), _light(light), _onTime(onTime), _offTime(offTime) {}
    int execute() override;
    SimEvent* clone() const override { return nullptr; }
    std::string describe() const override { return "Light blink event"; }
    bool rescheduleFromNow() const override { return true; }

private:
    EntityRef _entity;
    int _light;
    float _onTime;
    float _offTime;
};
