#pragma once
// A delayed step of the smart view: runs the director's next step while slot 0 is still in
// smart view, unless a missile or a threat closing on the player takes over first. Entities
// are kept by identity.
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;
struct CameraTargets;

class SmartViewEvent : public SimEvent {
public:
    SmartViewEvent(const CameraTargets& targets, int code);
    int execute() override;
    // No copies: a step is scheduled once.
    SimEvent* clone() const override { return nullptr; }
    std::string describe() const override { return "Smart View Event."; }
    int code() const { return _code; }

private:
    EntityId _first, _second;
    int _code;
};
