#pragma once
// The sound event id lives with the sound unit.
#include "SoundUnit/SoundId.h"
