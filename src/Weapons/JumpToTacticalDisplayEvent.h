#pragma once
// The end of the player's ejection: the wind stops and the game goes to the tactical display,
// unless the player flies another entity by then or a recording plays.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class JumpToTacticalDisplayEvent : public SimEvent {
public:
    JumpToTacticalDisplayEvent(CEntity* player, uint32_t sound);
    int execute() override;
    SimEvent* clone() const override { return new JumpToTacticalDisplayEvent(*this); }
    std::string describe() const override { return "Jump to tactical display event."; }
    bool rescheduleFromNow() const override { return false; }

private:
    EntityId _player;
    uint32_t _sound;
};
