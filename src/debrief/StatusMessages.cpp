/*
 * Turns live entities into message records when a mission message is built. The constructors pass
 * their entities through MessageEntity::of, which copies identity, texts and side, and the
 * accessors later read that copy or look the live entity up again by its id. Weapon names and
 * player flags are fixed at construction, so they stay as they were at the event.
 */
#include "debrief/StatusMessages.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"

namespace {
// A missing entity, descriptor or name gives an empty string, since std::string must not be built
// from a null pointer.
std::string nameOf(const CEntity* e) { return e && e->descriptor() && e->descriptor()->name() ? e->descriptor()->name() : ""; }
// party() returns a reference, so an index out of range needs an object that outlives the call.
const MessageEntity kNoParty{};
}  // namespace

// Without a descriptor the defaults stand and present stays false, which makes resolve() give null
// and isPlayer() false.
MessageEntity MessageEntity::of(const CEntity* entity) {
    MessageEntity m;
    if (!entity || !entity->descriptor()) return m;
    const EntityDescriptor& d = *entity->descriptor();
    m.id = d.id;
    m.name = d.name() ? d.name() : "";
    if (entity->status()) m.passFailTerm = entity->status()->passFailTerms();
    m.text1 = d.getText1();
    m.text2 = d.getText2();
    m.text3 = d.getText3();
    m.side = d.side;
    m.ground = d.groundObject != 0;
    m.present = true;
    return m;
}

CEntity* MessageEntity::resolve() const { return present && !id.isNull() ? EntityRegistry::findById(id) : nullptr; }

// Compares with the player's entity at the time of the call, so the answer can change when the
// player switches entity.
bool MessageEntity::isPlayer() const { return present && !playerEntityId.isNull() && id == playerEntityId; }

EntityMissionMessage::EntityMissionMessage(int type, const char* name, const CEntity* a, const CEntity* b, const CEntity* c)
    : MissionMessage(type, name), _parties{MessageEntity::of(a), MessageEntity::of(b), MessageEntity::of(c)} {}

CEntity* EntityMissionMessage::entity(int i) const { return i < 0 || i > 2 ? nullptr : _parties[i].resolve(); }

const EntityId& EntityMissionMessage::entityId(int i) const { return i < 0 || i > 2 ? nullEntityId : _parties[i].id; }

const MessageEntity& EntityMissionMessage::party(int i) const { return i < 0 || i > 2 ? kNoParty : _parties[i]; }

CEntity* EntityMissionMessage::getSubject() const { return entity(0); }

// The base is built first, so party() is already filled when the flags are taken.
SplashMessage::SplashMessage(CEntity* shooter, CEntity* victim, CEntity* weapon, CEntity*)
    : EntityMissionMessage(kType, "SPLASH_MESSAGE", shooter, victim, weapon),
      weaponName(nameOf(weapon)),
      shooterIsPlayer(party(0).isPlayer()),
      victimIsPlayer(party(1).isPlayer()) {}

WingmanDownMessage::WingmanDownMessage(CEntity* entity)
    : EntityMissionMessage(kType, "WINGMAN_DOWN_MESSAGE", entity),
      isPlayer(party(0).isPlayer()),
      ejected(entity && entity->status() && entity->status()->isEjected()) {}

PlayerHitMessage::PlayerHitMessage(CEntity* shooter, CEntity* victim, CEntity* weapon, int hitCount, int killingHit)
    : EntityMissionMessage(kType, nullptr, shooter, victim, weapon),
      weaponName(nameOf(weapon)),
      hitCount(hitCount),
      killingHit(killingHit) {}

// Follows the entity the player holds now, not the stored shooter.
CEntity* PlayerHitMessage::getSubject() const { return playerEntityId.isNull() ? nullptr : EntityRegistry::findById(playerEntityId); }

// The weapon is party 1 here, but party 2 in PlayerHitMessage.
PlayerWasHitMessage::PlayerWasHitMessage(CEntity* entity, CEntity* weapon, int hitCount, int killingHit)
    : EntityMissionMessage(kType, nullptr, entity, weapon), weaponName(nameOf(weapon)), hitCount(hitCount), killingHit(killingHit) {}
