#pragma once
// The mission messages of results, hits, losses, kills, control changes, reactions and debrief
// entries. Entities are kept by identity; what the debrief needs of them after they are gone
// (their texts, side, ground mark) is taken when the message is built.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"
#include "debrief/MissionMessage.h"

class CEntity;

// What a message keeps of one entity.
struct MessageEntity {
    EntityId id;
    std::string name;
    std::string text1, text2, text3;  // display name, kind name, base-object name
    int32_t side = 0;
    int32_t passFailTerm = -1;  // the status component's, -1 without one
    bool ground = false;
    bool present = false;

    static MessageEntity of(const CEntity* entity);
    // The live entity, or null.
    CEntity* resolve() const;
    bool isPlayer() const;
    bool sameIdentity(const MessageEntity& other) const { return present && other.present && id == other.id; }
};

// A message about up to three entities.
class EntityMissionMessage : public MissionMessage {
public:
    CEntity* getSubject() const override;
    CEntity* entity(int i) const;
    const EntityId& entityId(int i) const;
    const MessageEntity& party(int i) const;

protected:
    EntityMissionMessage(int type, const char* name, const CEntity* a, const CEntity* b = nullptr, const CEntity* c = nullptr);

private:
    MessageEntity _parties[3];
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

// Type 6: a kill. The weapon goes by unload, so its name is kept.
class SplashMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 6;
    SplashMessage(CEntity* shooter, CEntity* victim, CEntity* weapon, CEntity* unused = nullptr);
    CEntity* getSubject() const override { return entity(1); }
    const MessageEntity& shooter() const { return party(0); }
    const MessageEntity& victim() const { return party(1); }
    std::string weaponName;
    bool shooterIsPlayer;
    bool victimIsPlayer;
};

// Type 8: a loss without a shooter.
class WingmanDownMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 8;
    explicit WingmanDownMessage(CEntity* entity);
    bool isPlayer;
    bool ejected;
};

// Type 10: the player's weapon hit another entity.
class PlayerHitMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 10;
    PlayerHitMessage(CEntity* shooter, CEntity* victim, CEntity* weapon, int hitCount, int killingHit);
    CEntity* getSubject() const override;
    const MessageEntity& shooter() const { return party(0); }
    const MessageEntity& victim() const { return party(1); }
    std::string weaponName;
    int hitCount;
    int killingHit;
};

// Type 11: the player's entity was hit.
class PlayerWasHitMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 11;
    PlayerWasHitMessage(CEntity* entity, CEntity* weapon, int hitCount, int killingHit);
    std::string weaponName;
    int hitCount;
    int killingHit;
};

// Type 12: the player took (left 0) or left (left 1) the entity.
class PlayerControlMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 12;
    PlayerControlMessage(CEntity* entity, int left) : EntityMissionMessage(kType, nullptr, entity), flag(left) {}
    int flag;
};

// Type 13: a reaction event of the mission occurred; the name is the reaction event's. The
// radio has no call for it, so the name only serves the debrief.
class ReactionOccurredMessage : public MissionMessage {
public:
    static constexpr int kType = 13;
    explicit ReactionOccurredMessage(const char* reaction) : MissionMessage(kType, reaction) {}
};

// Type 14: a debrief entry, an entity's handle or a debrief event, named as the message.
class DebriefSubmitMessage : public MissionMessage {
public:
    static constexpr int kType = 14;
    DebriefSubmitMessage(int32_t value, const char* event) : MissionMessage(kType, event), value(value) {}
    int32_t value;
};

// Type 15: the mission ended without a winner.
class MissionTieMessage : public MissionMessage {
public:
    static constexpr int kType = 15;
    MissionTieMessage() : MissionMessage(kType) {}
};
