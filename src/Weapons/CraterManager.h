#pragma once
// The craters of the running mission, by identity; created on first use.
#include <vector>

#include "CEntity/EntityId.h"
#include "kernel/Vec3.h"

class CEntity;

class CraterManager {
public:
    static CraterManager& instance();
    void registerCrater(CEntity* crater);
    const std::vector<EntityId>& craters() const { return _craters; }
    // A crater at (x, y): its origin at the terrain height plus [SFX] "CraterHeight" (0.1 m).
    void addCrater(float x, float y);
    // The origins of the craters placed (the crater entities come with the weapons).
    const std::vector<Vec3>& placed() const { return _placed; }
    void clear() {
        _craters.clear();
        _placed.clear();
    }

private:
    CraterManager();
    std::vector<EntityId> _craters;
    std::vector<Vec3> _placed;
    float _craterHeight = 0.1f;
};
