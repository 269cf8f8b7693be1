#include "multiplayer/MultiplayerGameManager.h"

#include "CommTnet/NetSessionThread.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

namespace {
bool validPlayer(int p) { return p >= 1 && p <= 16; }
constexpr float kSpawnRing = 18000.0f;
}  // namespace

MultiplayerGameManager* theMultiplayerGameManager = nullptr;

MultiplayerGameManager::MultiplayerGameManager() = default;
MultiplayerGameManager::~MultiplayerGameManager() = default;

void MultiplayerGameManager::setInSession(bool on) {
    _inSession = on ? 1 : 0;
    if (theNetSessionThread) theNetSessionThread->channels().setInSession(on);
    if (!on) {
        _isHost = 0;
        _hostMissionReceived = false;
        if (theNetSessionThread) theNetSessionThread->channels().setHost(false);
    }
}

void MultiplayerGameManager::setHost(bool on) {
    _isHost = on ? 1 : 0;
    if (theNetSessionThread) theNetSessionThread->channels().setHost(on);
}

void MultiplayerGameManager::onSessionLost(bool) {
    ++_sessionsLost;
    _gameActive = 0;
}

void MultiplayerGameManager::onPlayerLeft(int player) {
    if (!validPlayer(player)) return;
    if (theNetSessionThread) theNetSessionThread->channels().removePlayer(player);
}

bool isMultiplayerSession() { return theMultiplayerGameManager && theMultiplayerGameManager->isMultiplayer(); }
bool isMultiplayer() { return theMultiplayerGameManager && theMultiplayerGameManager->isInSession(); }
bool isMultiplayerHost() { return isMultiplayer() && theMultiplayerGameManager->isHost(); }

namespace {
bool scoreReporting = false;
}
bool isScoreReportingEnabled() { return scoreReporting; }
void setScoreReportingEnabled(bool on) { scoreReporting = on; }

int MultiplayerGameManager::revivalDelay() const {
    auto it = _revivalDelay.find(_gameType);
    return it == _revivalDelay.end() ? 0 : it->second;
}

void MultiplayerGameManager::setPlayerOfEntity(uint32_t packedId, int player) {
    if (validPlayer(player))
        _playerOfEntity[packedId] = player;
    else
        _playerOfEntity.erase(packedId);
}

int MultiplayerGameManager::getPlayerOfEntity(uint32_t packedId) const {
    auto it = _playerOfEntity.find(packedId);
    return it == _playerOfEntity.end() ? -1 : it->second;
}

void MultiplayerGameManager::setPlayerSide(int player, int side) {
    if (validPlayer(player)) _side[player] = side;
}

int MultiplayerGameManager::getPlayerSide(int player) const { return validPlayer(player) ? _side[player] : 0; }

void MultiplayerGameManager::setPlayerName(int player, const std::string& name) {
    if (validPlayer(player)) _name[player] = name;
}

std::string MultiplayerGameManager::getPlayerName(int player) const {
    return validPlayer(player) ? _name[player] : std::string();
}

void MultiplayerGameManager::setSpawnPoint(int player, const Pose& pose) {
    if (validPlayer(player)) _spawn[player] = pose;
}

Pose MultiplayerGameManager::spawnPoint(int player) const { return validPlayer(player) ? _spawn[player] : Pose(); }

Pose MultiplayerGameManager::spawnRingPoint(int index, const Pose& base) {
    // Eight points around the base, index 1 due north of it.
    const double angle = (index - 1) * (3.14159265358979323846 / 4.0);
    Pose p = base;
    p.position.x = base.position.x + kSpawnRing * static_cast<float>(std::sin(angle));
    p.position.y = base.position.y + kSpawnRing * static_cast<float>(std::cos(angle));
    return p;
}

void MultiplayerGameManager::sendChatText(const std::string& text, int, int) { _sentChat.push_back(text); }

bool MultiplayerGameManager::sendSelectedMission(const std::string& missionName, int address) {
    _sentMissions.push_back({std::string(), missionName, address});
    return true;
}

bool MultiplayerGameManager::selectSide(const std::string& entryName, const std::string& sideName) {
    _sideRequests.push_back({entryName, sideName, 0});
    return true;
}

bool MultiplayerGameManager::selectAircraft(const std::string& entryName, const std::string& aircraftName) {
    if (!isInSession()) return false;
    _aircraftRequests.push_back({entryName, aircraftName, 0});
    return true;
}

void setBlueLimit(int limit) {
    if (theMultiplayerGameManager) theMultiplayerGameManager->setSideLimits(limit, theMultiplayerGameManager->greenLimit());
}

void setGreenLimit(int limit) {
    if (theMultiplayerGameManager) theMultiplayerGameManager->setSideLimits(theMultiplayerGameManager->blueLimit(), limit);
}

void MultiplayerGameManager::showChatText(const std::string& text) { _shownChat.push_back(text); }

void MultiplayerGameManager::setEntityControl(CEntity* entity, int controlStatus) {
    if (entity && entity->descriptor()) _announcedControl[entity->descriptor()->id.packed()] = controlStatus;
}

int MultiplayerGameManager::announcedControl(uint32_t packedId) const {
    auto it = _announcedControl.find(packedId);
    return it == _announcedControl.end() ? -1 : it->second;
}

const char* MultiplayerGameManager::crashText() { return " crashed"; }
const char* MultiplayerGameManager::killText() { return " was shot down by "; }
const char* MultiplayerGameManager::killedByText() { return "You were shot down by "; }
const char* MultiplayerGameManager::revivalText() { return " is back in the fight"; }

void MultiplayerGameManager::setPlayerScore(int player, int kills, int deaths) {
    if (!validPlayer(player)) return;
    _kills[player] = kills;
    _deaths[player] = deaths;
}

int MultiplayerGameManager::playerKills(int player) const { return validPlayer(player) ? _kills[player] : 0; }
int MultiplayerGameManager::playerDeaths(int player) const { return validPlayer(player) ? _deaths[player] : 0; }

bool isAllOutWarGame() { return theMultiplayerGameManager && theMultiplayerGameManager->gameMode(); }

bool MultiplayerGameManager::requestSwitch(int slotId, int) {
    for (int held : _switchRequests)
        if (held == slotId) return false;
    _switchRequests.push_back(slotId);
    return true;
}
