#include "SoundUnit/AircraftEngineSound.h"

AircraftEngineSound::~AircraftEngineSound() { stopAll(); }

int AircraftEngineSound::play(uint32_t soundId) {
    int slot = -1;
    if (soundId == 0) {
        // The engine keeps its own id in slot 0; a playing engine sound is started again.
        if (_playing[0]) {
            _playing[0] = false;
            --_activeContinuous;
        }
        slot = 0;
    } else {
        for (int i = 1; i < kSlots && slot < 0; ++i)
            if (!_playing[i]) slot = i;
        if (slot < 0) return -1;
        _slotIds[slot] = soundId;
    }
    _playing[slot] = true;
    ++_activeContinuous;
    return slot;
}

void AircraftEngineSound::stopAll() {
    for (bool& p : _playing) p = false;
    _activeContinuous = _activeOneShots = 0;
}
