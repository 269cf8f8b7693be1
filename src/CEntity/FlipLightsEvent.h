#pragma once
// Switches an entity's lights again when the time of day crosses dusk or dawn.
#include "CEntity/EntityRef.h"
#include "SimUnit/SimEvent.h"

class FlipLightsEvent : public SimEvent {
public:
    FlipLightsEvent(const EntityRef& entity, double sunset, double sunrise)
        : _entity(entity), _sunset(sunset), _sunrise(sunrise) {}
    int execute() override;
    SimEvent* clone() const override { return nullptr; }
    std::string describe() const override { return "Flip lights event"; }

    double sunset() const { return _sunset; }
    double sunrise() const { return _sunrise; }

private:
    EntityRef _entity;
    double _sunset;
    double _sunrise;
};
