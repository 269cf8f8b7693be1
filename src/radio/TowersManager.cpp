#include "radio/TowersManager.h"

#include <cctype>
#include <cmath>

#include "SimUnit/SimGameEventHandler.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/crt.h"
#include "platform/dbg.h"

TowersManager* theTowersManager = nullptr;

const char* const TowersManager::kTowerNames[kTowerCount] = {
    "Nellis", "Landsberg",  "Erding", "GravelRunway", "NellisRedBase", "SaddamINTL", "BaghdadMuthenna",
    "Balad",  "Tikrit",     "GiaLamBase", "HoaLac", "Kep",         "PhucYan",    "Zalzburg"};

// --- AirbaseTower ------------------------------------------------------------------------------

namespace {

int limitedCount(int count) { return count < 0 ? 0 : (count > AirbaseTower::kMaxPoints ? AirbaseTower::kMaxPoints : count); }

}  // namespace

const Pose& AirbaseTower::at(const std::array<Pose, kMaxPoints>& list, int i) {
    return list[size_t(i >= 0 && i < kMaxPoints ? i : 0)];
}

void AirbaseTower::setToTaxiPoints(const Pose* points, int count) {
    _toTaxiCount = limitedCount(count);
    for (int i = 0; i < _toTaxiCount; ++i) _toTaxi[size_t(i)] = points[i];
}

void AirbaseTower::setFromTaxiPoints(const Pose* points, int count) {
    _fromTaxiCount = limitedCount(count);
    for (int i = 0; i < _fromTaxiCount; ++i) _fromTaxi[size_t(i)] = points[i];
}

void AirbaseTower::setHangars(const Pose* parking, const Pose* toTurn, const Pose* fromTurn, int count) {
    _hangarCount = limitedCount(count);
    for (int i = 0; i < _hangarCount; ++i) {
        _hangars[size_t(i)] = parking[i];
        _toHangarTurn[size_t(i)] = toTurn[i];
        _fromHangarTurn[size_t(i)] = fromTurn[i];
    }
}

int AirbaseTower::findFreeHangar() const {
    for (int i = 0; i < _hangarCount; ++i)
        if (_occupied[size_t(i)] != 1) return i;
    return 0;
}

int AirbaseTower::findNearestHangar(float x, float y) const {
    int best = -1;
    float bestD = 0.0f;
    for (int i = 0; i < _hangarCount; ++i) {
        const Vec3& p = _hangars[size_t(i)].position;
        const float d = std::hypot(p.x - x, p.y - y);
        if (!(d < 1000.0f)) continue;
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

void AirbaseTower::occupyHangar(int i) {
    if (i >= 0 && i < _hangarCount) _occupied[size_t(i)] = 1;
}

void AirbaseTower::freeHangar(int i) {
    if (i >= 0 && i < _hangarCount) _occupied[size_t(i)] = 0;
}

// --- Loading -----------------------------------------------------------------------------------

namespace {

void logBad(const char* section, const char* key, const char* what) {
    plat::dbg::debugOut(plat::crt::format("towers: [%s] %s %s\n", section, key, what));
}

float readValue(const char* section, const char* key, float def) {
    const float v = readSimSettingFloat(section, key, def);
    if (std::isfinite(v)) return v;
    logBad(section, key, "is not a number; the default applies");
    return def;
}

Vec3 readLocation(const char* section, const char* base, const Vec3& def) {
    const std::string b(base);
    return Vec3(readValue(section, (b + "X").c_str(), def.x), readValue(section, (b + "Y").c_str(), def.y),
                readValue(section, (b + "Z").c_str(), def.z));
}

// A point of a list: x and y from the file, z 0, the heading read in degrees.
Pose readPoint(const char* section, const char* base, int i) {
    const std::string b(base);
    const std::string n = std::to_string(i);
    const float x = readValue(section, (b + "X" + n).c_str(), 0.0f);
    const float y = readValue(section, (b + "Y" + n).c_str(), 0.0f);
    const float hdg = readValue(section, (b + "Hdg" + n).c_str(), 0.0f);
    // fmod first: a huge heading keeps its precision problem but stays finite.
    const float heading = angleDifference(0.0f, std::fmod(hdg, 360.0f) * kmath::kPi / 180.0f).value();
    return Pose(Vec3(x, y, 0.0f), EulerAngles(Angle(0.0f), Angle(0.0f), Angle(heading)));
}

int readCount(const char* section, const char* key) {
    const float v = readValue(section, key, 0.0f);
    if (v < 0.0f) {
        logBad(section, key, "is negative; 0 applies");
        return 0;
    }
    if (v > float(AirbaseTower::kMaxPoints)) {
        logBad(section, key, "is above 10; 10 apply");
        return AirbaseTower::kMaxPoints;
    }
    return int(v);
}

}  // namespace

void TowersManager::loadTower(AirbaseTower& tower, const char* section) {
    tower.setPosition(readLocation(section, "TowerLoc", Vec3(302020.0f, 397900.0f, 585.0f)));
    tower.setLineupLocation(readLocation(section, "LineupLoc", Vec3(314800.0f, 408890.0f, 585.0f)));
    tower.setTowerCubeLocation(readLocation(section, "TwrCubeLoc", Vec3(298607.0f, 398390.0f, 585.0f)));
    tower.setName(section);
    const float runway = readValue(section, "RunwayNumber", float(AirbaseTower::kDefaultRunwayHeading));
    // Truncated to whole degrees; a value no int holds keeps the default.
    tower.setRunwayHeading(std::fabs(runway) < 1e6f ? int(runway) : AirbaseTower::kDefaultRunwayHeading);

    Pose points[AirbaseTower::kMaxPoints];
    int n = readCount(section, "TaxiWayPtsTo");
    for (int i = 0; i < n; ++i) points[i] = readPoint(section, "ToTaxiPt", i);
    tower.setToTaxiPoints(points, n);
    n = readCount(section, "TaxiWayPtsFrom");
    for (int i = 0; i < n; ++i) points[i] = readPoint(section, "FromTaxiPt", i);
    tower.setFromTaxiPoints(points, n);
    Pose toTurn[AirbaseTower::kMaxPoints], fromTurn[AirbaseTower::kMaxPoints];
    n = readCount(section, "HangarsNum");
    for (int i = 0; i < n; ++i) {
        points[i] = readPoint(section, "HangarPt", i);
        toTurn[i] = readPoint(section, "ToHangarTurnPt", i);
        fromTurn[i] = readPoint(section, "FromHangarTurnPt", i);
    }
    tower.setHangars(points, toTurn, fromTurn, n);
    tower.setTerrainName(readSimSettingString(section, "terrainFile", "lasvegas"));
}

// --- TowersManager -----------------------------------------------------------------------------

TowersManager::TowersManager() {
    _towers.reserve(kTowerCount);
    for (const char* name : kTowerNames) {
        auto t = std::make_unique<AirbaseTower>();
        loadTower(*t, name);
        _towers.push_back(std::move(t));
    }
}

TowersManager::~TowersManager() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
}

void TowersManager::start() {
    _timerPeriod = 1.0;
    _mode = 0;
    _dialogueState = 15;
}

void TowersManager::reset() {
    if (_timerId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_timerId);
    _timerId = 0;
    for (auto& t : _towers) t->freeAllHangars();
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
