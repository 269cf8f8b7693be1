#pragma once
// The craters of the running mission, by identity; created on first use.
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;

class CraterManager {
public:
    static CraterManager& instance();
    void registerCrater(CEntity* crater);
    const std::vector<EntityId>& craters() const { return _craters; }
    void clear() { _craters.clear(); }

private:
    std::vector<EntityId> _craters;
};
