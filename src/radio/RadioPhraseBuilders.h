#pragma once
// The function keywords of the phrase template language and what they share with the variable
// keywords: the state of the simulation turned into radio words when a phrase is spoken.
#include <string>
#include <vector>

#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;
class PhraseKeywordRegistry;

namespace radiophrase {
// An argument expanded for the speaker, the separators the call left round it removed.
std::string expandArg(const std::string& arg, CEntity* speaker);
// The entity the expanded argument names; null for none.
CEntity* entityOfArg(const std::string& arg, CEntity* speaker);
// The entity's location cached for the current simulation time; false without motion.
bool currentPose(CEntity* entity, Pose& out);
// On the player's side: through the player's entity, else the session's local side, else side 1.
bool isFriendOfPlayer(const CEntity* entity);
// The player's side as the side test sees it without a speaking entity.
bool playerSideFriendly();
double simNow();
float terrainHeight(float x, float y);

// Registers the nineteen function keywords (a later registration replaces a silent one).
void registerBuilders(PhraseKeywordRegistry& registry);
// The phrase variables of SET_VAR and GET_VAR; never cleared.
size_t phraseVariableCount();
}  // namespace radiophrase
