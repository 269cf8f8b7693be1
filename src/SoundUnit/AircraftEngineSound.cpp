#include "SoundUnit/AircraftEngineSound.h"

AircraftEngineSound::~AircraftEngineSound() = default;
