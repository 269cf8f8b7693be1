#include "radio/TowersManager.h"

#include "SimUnit/SimGameEventHandler.h"

TowersManager* theTowersManager = nullptr;

TowersManager::TowersManager() = default;
TowersManager::~TowersManager() { reset(); }

void TowersManager::start() {
    _timerPeriod = 1.0;
    _mode = 0;
    _dialogueState = 15;
}

void TowersManager::reset() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
    _timerId = 0;
}

AirbaseTower* TowersManager::addTower(std::unique_ptr<AirbaseTower> tower) {
    if (!tower) return nullptr;
    _towers.push_back(std::move(tower));
    return _towers.back().get();
}

AirbaseTower* TowersManager::nearestTower(const Vec3& p) const {
    AirbaseTower* best = nullptr;
    float bestD = 0.0f;
    for (const auto& t : _towers) {
        float dx = t->position().x - p.x, dy = t->position().y - p.y, dz = t->position().z - p.z;
        float d = dx * dx + dy * dy + dz * dz;
        if (!best || d < bestD) {
            best = t.get();
            bestD = d;
        }
    }
    return best;
}
