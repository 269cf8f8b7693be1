#include "radio/TowersManager.h"

#include <cctype>

#include "SimUnit/SimGameEventHandler.h"
#include "mission/MissionLoader.h"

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

namespace {
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}
}  // namespace

AirbaseTower* TowersManager::findNearestTower(float x, float y, float z, const std::string& terrain) const {
    if (_towers.empty()) return nullptr;
    const std::string name = !terrain.empty() ? terrain : (theMissionLoader ? theMissionLoader->terrainName() : std::string());
    AirbaseTower* best = nullptr;
    float bestD = 0.0f;
    for (const auto& t : _towers) {
        if (!name.empty() && !sameName(t->terrainName(), name)) continue;
        const Vec3& p = t->lineupLocation();
        const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!best || d < bestD) {
            best = t.get();
            bestD = d;
        }
    }
    return best ? best : _towers.front().get();
}
