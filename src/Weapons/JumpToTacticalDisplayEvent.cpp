/*
 * Holds the identity of the ejected player and a sound, and on execute compares that identity with
 * the current player entity before it ends the sound and posts the change of display.
 */
#include "Weapons/JumpToTacticalDisplayEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/EjectionManager.h"
#include "kernel/EntityDescriptor.h"

// The identity is copied out, so execute never touches the old entity pointer; without a player or
// descriptor it is null.
JumpToTacticalDisplayEvent::JumpToTacticalDisplayEvent(CEntity* player, uint32_t sound)
    : _player(player && player->descriptor() ? player->descriptor()->id : EntityId()), _sound(sound) {}

int JumpToTacticalDisplayEvent::execute() {
    // The player has moved on to another entity meanwhile.
    if (playerEntity && playerEntity->descriptor() && playerEntity->descriptor()->id != _player) return 0;
    if (theSimGameEventHandler && theSimGameEventHandler->playingBack()) return 0;
    if (_sound && theSpeechManager) theSpeechManager->stopVoice(_sound);
    if (theSimGameEventHandler) {
        GameEventPayload payload;
        payload.word0 = intptr_t(_player.isNull() ? 0u : _player.packed());
        theSimGameEventHandler->postGameEvent(EjectionManager::kTacticalDisplayEvent, &payload);
    }
    return 0;
}
