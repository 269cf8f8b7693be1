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

bool PhraseKeywordRegistry::playFile(const std::string& path, int, int) {
    // The sound device comes with the audio layer; until then the file is only remembered.
    _lastFile = path;
    return false;
}
