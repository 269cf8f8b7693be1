#pragma once
// The craters where explosions hit the ground: ordinary mission entities of the base object
// "Crater", never two within 10 m, none on terrain of type 3. Created on first use; the
// mission unload destroys it.
#include <vector>

#include "CEntity/EntityId.h"
#include "kernel/Vec3.h"

class CEntity;

class CraterManager {
public:
    static constexpr float kSpacing = 10.0f;
    static constexpr int kNoCraterTerrain = 3;
    static constexpr int kCraterType = 31;

    static CraterManager& instance();
    // Releases the list; the crater entities stay with the mission.
    static void destroyInstance();

    // A crater on the terrain surface: its origin "CraterHeight" above the ground at (x, y).
    void createCraterOnTerrain(float x, float y);
    // A crater with its origin at the point, unless the terrain there takes none or a crater
    // lies within 10 m.
    void createCrater(float x, float y, float z);
    // The mission loader hands over every entity whose identity marks it a crater.
    void registerCrater(CEntity* crater);

    const std::vector<EntityId>& craters() const { return _craters; }
    int craterCount() const { return _craterCount; }
    float craterHeight() const { return _craterHeight; }
    // The origins of the craters made, in order.
    const std::vector<Vec3>& placed() const { return _placed; }
    void clear() {
        _craters.clear();
        _placed.clear();
        _craterCount = 0;
    }

private:
    CraterManager();
    bool craterNear(const Vec3& at) const;

    std::vector<EntityId> _craters;
    std::vector<Vec3> _placed;
    int _craterCount = 0;
    float _craterHeight = 0.1f;
};
