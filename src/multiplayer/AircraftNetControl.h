#pragma once
// The network control of a controlled aircraft, which also understands the aircraft's
// direct messages: the cockpit's (11, 12, 20, 21), the motion value (26), the end of the
// uncontrolled phase (29), the wingman command (35) and its flight's mission message (36).
#include "MBrain/EntityNetControl.h"

class AircraftNetControl : public EntityNetControl {
public:
    explicit AircraftNetControl(CEntity* owner);
    ~AircraftNetControl() override;
    // 35 only from a player of the aircraft's side; 36 only from the host or the player who
    // flies the aircraft; 11, 12, 20, 21, 26 and 29 only from the machine that drives the copy.
    // The other kinds as EntityNetControl.
    bool handleMessage(BitPackBuffer& stream, int kind, int sender) override;
    // The base class's hand-overs, and the stores' stations marked as driven here or not.
    void takeLocalControl() override;
    void giveRemoteControl(int address) override;

private:
    void markStores();
};
