#pragma once
// Extra lives of aircraft in user missions: the revival settings, the revivals left per
// aircraft (kept by identity) and the two events that carry a revival out.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

void setAutoRevival(uint8_t on);
bool isRevivalEnabled();
void setRevivalDelay(float seconds);
float revivalDelay();
// Every registered controlled aircraft gets n revivals.
void setRevivalCount(int n);
// 0 for an entity without an entry.
int revivalsLeft(const CEntity* entity);
void setRevivalsLeft(const CEntity* entity, int n);

// 5 s after the loss: schedules the revival itself after the revival delay when the entity is
// controlled here.
class AutoRevivalEvent : public SimEvent {
public:
    AutoRevivalEvent(CEntity* entity, bool isPlayer);
    int execute() override;
    std::string describe() const override;

private:
    EntityId _entity;
    uint8_t _isPlayer;
};

// Revives the aircraft, or, in a game-mode session, asks the shell to offer the revival.
class RevivalEvent : public SimEvent {
public:
    RevivalEvent(CEntity* entity, bool isPlayer);
    int execute() override;
    SimEvent* clone() const override;
    std::string describe() const override;

    const EntityId& entity() const { return _entity; }

private:
    RevivalEvent(const EntityId& entity, uint8_t isPlayer) : _entity(entity), _isPlayer(isPlayer) {}
    EntityId _entity;
    uint8_t _isPlayer;
};
