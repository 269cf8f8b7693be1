#pragma once
// Switches slot 0 back to a camera type on an entity when it runs: the end of a weapon-follow
// view. Entities are kept by identity; one that is gone leaves the camera as it is.
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class ChooseCameraEvent : public SimEvent {
public:
    ChooseCameraEvent(int cameraType, CEntity* entity, CEntity* watched);
    int execute() override;
    SimEvent* clone() const override;
    std::string describe() const override;

    int cameraType() const { return _cameraType; }

private:
    ChooseCameraEvent(int cameraType, const EntityId& entity, const EntityId& watched)
        : _cameraType(cameraType), _entity(entity), _watched(watched) {}

    int _cameraType;
    EntityId _entity;
    EntityId _watched;
};
