#pragma once
// What a weapon is told to fly at: an aim point with its attitude, a target entity (or none)
// and the guidance quality.
#include "kernel/Pose.h"

class CEntity;

struct WeaponAim {
    Pose pose;
    CEntity* target = nullptr;
    float quality = 1.0f;
};

// A gun bullet's aim with the entities it tests for hits.
struct GunBulletAim {
    static constexpr int kMaxCandidates = 10;
    WeaponAim aim;
    int candidateCount = 0;
    CEntity* candidates[kMaxCandidates] = {};
};
