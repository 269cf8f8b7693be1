#include "radio/PhraseKeywordRegistry.h"

PhraseKeywordRegistry* thePhraseKeywordRegistry = nullptr;

PhraseKeywordRegistry::PhraseKeywordRegistry(double halfSize) : _halfSize(halfSize) {}
PhraseKeywordRegistry::~PhraseKeywordRegistry() = default;

int PhraseKeywordRegistry::startEntitySounds() {
    _running = 1;
    return 1;
}

void PhraseKeywordRegistry::stopEntitySounds() { _running = 0; }

// The listener follows the camera once the camera subsystem places the eye.
void PhraseKeywordRegistry::updateListener(double) {}
