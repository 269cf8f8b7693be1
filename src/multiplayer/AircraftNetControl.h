#pragma once
// The network control of a controlled aircraft, which also understands the aircraft's
// direct messages: the wingman command (35) and its flight's mission message (36).
#include "MBrain/EntityNetControl.h"

class AircraftNetControl : public EntityNetControl {
public:
    explicit AircraftNetControl(CEntity* owner) : EntityNetControl(owner) {}
    ~AircraftNetControl() override;
    // 35 only from a player of the aircraft's side; 36 only from the host or the player who
    // flies the aircraft. The other kinds as EntityNetControl.
    bool handleMessage(BitPackBuffer& stream, int kind, int sender) override;
};
