#pragma once
// A light blinking with equal phases: one repeating event that inverts the light each time.
#include "CEntity/EntityRef.h"
#include "SimUnit/SimEvent.h"

class LightBlinkEvent : public SimEvent {
public:
    LightBlinkEvent(const EntityRef& entity, int light) : _entity(entity), _light(light) {}
    int execute() override;
    SimEvent* clone() const override { return nullptr; }
    std::string describe() const override { return "Light blink event"; }
    bool rescheduleFromNow() const override { return true; }

private:
    EntityRef _entity;
    int _light;
};
