#pragma once
// The variable keywords of the phrase template language (%NAME): a property of the speaking
// entity or of the situation round it as a radio word, or an entity's name for a function
// keyword's argument. A handler without a meaningful word answers the veto "@".
#include <string>

class CEntity;
class PhraseKeywordRegistry;

namespace radiophrase {
// The word of an entity's kind for the radio: "@" for none and for kinds it does not call.
std::string subtypeWord(const CEntity* entity);
// "ZERO" .. "TWELVE"; empty outside 0..12.
const std::string& numberWord(int n);
// Registers the twenty-four variable keywords.
void registerVariables(PhraseKeywordRegistry& registry);
}  // namespace radiophrase
