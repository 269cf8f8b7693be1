#pragma once
// The two payload words of a numbered game event. Words are pointer-sized: some events carry an
// entity pointer, others a packed entity id, an angle in degrees or a signed step.
#include <cstdint>

struct GameEventPayload {
    intptr_t word0 = 0;
    intptr_t word1 = 0;
};

inline constexpr int kFirstGameEventId = 1;
inline constexpr int kLastGameEventId = 161;
