#pragma once
// Switches slot 0 to a camera type on an entity when it runs, but only out of the turn-around
// view, or out of a weapon-follow view once its weapon is no longer in flight. Entities are kept by
// identity; a target that is gone leaves the camera as it is.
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
