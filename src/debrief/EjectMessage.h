#pragma once
#include "debrief/StatusMessages.h"

// Type 7: a pilot ejected; the ejection sequence says whether it is the player.
class EjectMessage : public EntityMissionMessage {
public:
    static constexpr int kType = 7;
    EjectMessage(CEntity* entity, bool isPlayer) : EntityMissionMessage(kType, "EJECT_MESSAGE", entity), isPlayer(isPlayer) {}
    bool isPlayer;
};
