#include "multiplayer/MultiplayerGameManager.h"

#include "CommTnet/NetSessionThread.h"

MultiplayerGameManager* theMultiplayerGameManager = nullptr;

MultiplayerGameManager::MultiplayerGameManager() = default;
MultiplayerGameManager::~MultiplayerGameManager() = default;

void MultiplayerGameManager::setInSession(bool on) {
    _inSession = on ? 1 : 0;
    if (theNetSessionThread) theNetSessionThread->channels().setInSession(on);
    if (!on) {
        _isHost = 0;
        if (theNetSessionThread) theNetSessionThread->channels().setHost(false);
    }
}

void MultiplayerGameManager::setHost(bool on) {
    _isHost = on ? 1 : 0;
    if (theNetSessionThread) theNetSessionThread->channels().setHost(on);
}

bool isMultiplayerSession() { return theMultiplayerGameManager && theMultiplayerGameManager->isMultiplayer(); }
