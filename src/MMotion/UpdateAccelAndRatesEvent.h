#pragma once
// Every 0.05 s while an aircraft flies the flight model: a pending impact, then its
// accelerations, engine rate and rotational rates.
#include "SimUnit/SimEvent.h"

class AircraftFlightModel;

class UpdateAccelAndRatesEvent : public SimEvent {
public:
    explicit UpdateAccelAndRatesEvent(AircraftFlightModel* model) : _model(model) {}

    int execute() override;
    SimEvent* clone() const override { return new UpdateAccelAndRatesEvent(*this); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return true; }

    AircraftFlightModel* model() const { return _model; }

private:
    AircraftFlightModel* _model;
};
