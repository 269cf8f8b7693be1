#include "debrief/StatusMessages.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/EntityDescriptor.h"

namespace {
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
}  // namespace

EntityMissionMessage::EntityMissionMessage(int type, CEntity* a, CEntity* b, CEntity* c)
    : MissionMessage(type), _ids{idOf(a), idOf(b), idOf(c)} {}

CEntity* EntityMissionMessage::entity(int i) const {
    if (i < 0 || i > 2 || _ids[i].isNull()) return nullptr;
    return EntityRegistry::findById(_ids[i]);
}

CEntity* EntityMissionMessage::getSubject() const { return entity(0); }
