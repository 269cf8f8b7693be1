#pragma once
// Every 0.05 s while an aircraft flies the flight model: its aerodynamic forces and moments.
#include "SimUnit/SimEvent.h"

class AircraftFlightModel;
class CEntity;

class UpdateAeroDataEvent : public SimEvent {
public:
    UpdateAeroDataEvent(AircraftFlightModel* model, CEntity* entity) : _model(model), _entity(entity) {}

    int execute() override;
    SimEvent* clone() const override { return new UpdateAeroDataEvent(*this); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return true; }

    AircraftFlightModel* model() const { return _model; }
    CEntity* entity() const { return _entity; }

private:
    AircraftFlightModel* _model;
    CEntity* _entity;
};
