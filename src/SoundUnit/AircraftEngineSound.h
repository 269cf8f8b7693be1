#pragma once
// The engine-sound component of an entity and the start of its radio phrase file names.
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
    CEntity* owner() const { return _owner; }

private:
    CEntity* _owner;
    std::string _voicePrefix;
};
