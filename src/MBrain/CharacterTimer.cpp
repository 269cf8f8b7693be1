#include "MBrain/CharacterTimer.h"

#include <algorithm>
#include <vector>

#include "SimUnit/SimGameEventHandler.h"
#include "gamedb/MissionDllCharacter.h"

namespace {
// Kept to the very end: a scheduler destroyed at exit may still delete timers.
std::vector<CharacterTimer*>& live() {
    static auto* timers = new std::vector<CharacterTimer*>;
    return *timers;
}
}  // namespace

CharacterTimer::CharacterTimer(MissionDllCharacter* character, int32_t callbackId)
    : _character(character), _callbackId(callbackId) {
    live().push_back(this);
}

CharacterTimer::~CharacterTimer() {
    auto& l = live();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

int CharacterTimer::execute() {
    if (_character) _character->notify(_callbackId);
    return 0;
}

void CharacterTimer::cancelAll() {
    std::vector<uint32_t> ids;
    for (CharacterTimer* t : live())
        if (t->_eventId) ids.push_back(t->_eventId);
    for (uint32_t id : ids)
        if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(id);
    // A timer the scheduler no longer knows (or one running now) calls nobody any more.
    for (CharacterTimer* t : live()) t->_character = nullptr;
}

size_t CharacterTimer::liveCount() { return live().size(); }
