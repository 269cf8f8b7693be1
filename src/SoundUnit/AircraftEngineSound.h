#pragma once
// The engine-sound component of an entity and the start of its radio phrase file names.
#include <cstdint>
#include <string>

class CEntity;

class AircraftEngineSound {
public:
    explicit AircraftEngineSound(CEntity* owner) : _owner(owner) {}
    ~AircraftEngineSound();
    AircraftEngineSound(const AircraftEngineSound&) = delete;
    AircraftEngineSound& operator=(const AircraftEngineSound&) = delete;

    void setVoicePrefix(const std::string& prefix) { _voicePrefix = prefix; }
    const std::string& voicePrefix() const { return _voicePrefix; }
    // Takes a continuous slot for the sound id and returns it, -1 when none is free. Id 0 is the
    // engine sound: it restarts slot 0.
    int play(uint32_t soundId);
    // Stops every sound of both kinds; both counts become 0.
    void stopAll();
    bool enginePlaying() const { return _playing[0]; }
    int activeContinuous() const { return _activeContinuous; }
    int activeOneShots() const { return _activeOneShots; }

    CEntity* owner() const { return _owner; }

private:
    CEntity* _owner;
    std::string _voicePrefix;
    static constexpr int kSlots = 4;
    uint32_t _slotIds[kSlots] = {};
    bool _playing[kSlots] = {};
    int _activeContinuous = 0;
    int _activeOneShots = 0;
};
