#pragma once
// The mission messages of hits, losses, kills, control changes and the debug pass/fail cheats.
// Entities are kept by identity; a subject that is gone reads as null.
#include "CEntity/EntityId.h"
#include "debrief/MissionMessage.h"

class CEntity;

// A message about up to three entities, kept by identity.
class EntityMissionMessage : public MissionMessage {
public:
    CEntity* getSubject() const override;
    CEntity* entity(int i) const;
    const EntityId& entityId(int i) const { return _ids[i]; }

protected:
    EntityMissionMessage(int type, CEntity* a, CEntity* b = nullptr, CEntity* c = nullptr);

private:
    EntityId _ids[3];
};

// Type 3: the mission is passed.
class MissionPassedMessage : public MissionMessage {
public:
    static constexpr int kType = 3;
    MissionPassedMessage() : MissionMessage(kType) {}
};

// Type 4: the mission is failed.
class MissionFailedMessage : public MissionMessage {
public:
    static constexpr int kType = 4;
    MissionFailedMessage() : MissionMessage(kType) {}
};

// Type 6: a kill (shooter, victim, weapon).
class SplashMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 6;
    SplashMessage(CEntity* shooter, CEntity* victim, CEntity* weapon) : EntityMissionMessage(kType, shooter, victim, weapon) {}
    CEntity* getSubject() const override { return entity(1); }
};

// Type 8: a loss without a shooter.
class WingmanDownMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 8;
    explicit WingmanDownMessage(CEntity* victim) : EntityMissionMessage(kType, victim) {}
};

// Type 10: the player hit a target (shooter, target, weapon, destroyed flag).
class PlayerHitMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 10;
    PlayerHitMessage(CEntity* shooter, CEntity* target, CEntity* weapon, bool destroyed, int flag)
        : EntityMissionMessage(kType, shooter, target, weapon), destroyed(destroyed), flag(flag) {}
    CEntity* getSubject() const override { return entity(1); }
    bool destroyed;
    int flag;
};

// Type 11: the player's aircraft was hit (player, weapon, destroyed flag).
class PlayerWasHitMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 11;
    PlayerWasHitMessage(CEntity* player, CEntity* weapon, bool destroyed, int flag)
        : EntityMissionMessage(kType, player, weapon), destroyed(destroyed), flag(flag) {}
    bool destroyed;
    int flag;
};

// The player took (flag 0) or left (flag 1) the entity.
class PlayerControlMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 12;
    PlayerControlMessage(CEntity* entity, int flag) : EntityMissionMessage(kType, entity), flag(flag) {}
    int flag;
};

// Type 13: a mission library reports that a reaction event occurred.
class ReactionOccurredMessage : public MissionMessage {
public:
    static constexpr int kType = 13;
    explicit ReactionOccurredMessage(const char* reaction) : MissionMessage(kType, reaction) {}
};

// Type 14: a mission library's debrief entry, a value (an entity's handle) or an event name.
class DebriefSubmitMessage : public MissionMessage {
public:
    static constexpr int kType = 14;
    DebriefSubmitMessage(int32_t value, const char* event) : MissionMessage(kType, event), value(value) {}
    int32_t value;
};
