#pragma once
// Turns the eject view from the aircraft to the falling pilot once the parachute is open.
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class EjectCameraChangeViewEvent : public SimEvent {
public:
    EjectCameraChangeViewEvent(CEntity* aircraft, CEntity* parachuter, int cameraType);
    int execute() override;
    SimEvent* clone() const override { return new EjectCameraChangeViewEvent(*this); }
    std::string describe() const override { return "Eject camera change view event."; }
    bool rescheduleFromNow() const override { return false; }

private:
    EntityId _aircraft;
    EntityId _parachuter;
    int _cameraType;
};
