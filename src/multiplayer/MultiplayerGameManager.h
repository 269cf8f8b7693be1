#pragma once
// The state of one multiplayer game on this machine: whether a session runs, whether this
// machine hosts it (the host is always player 1), the local player.
class MultiplayerGameManager {
public:
    static constexpr int kHostPlayer = 1;
    static constexpr int kEveryPlayer = 17;

    MultiplayerGameManager();
    ~MultiplayerGameManager();
    MultiplayerGameManager(const MultiplayerGameManager&) = delete;
    MultiplayerGameManager& operator=(const MultiplayerGameManager&) = delete;

    // Switching the session off also clears the host flag.
    void setInSession(bool on);
    void setHost(bool on);
    void setLocalPlayer(int player) { _localPlayer = player; }

    bool isMultiplayer() const { return _inSession != 0; }
    bool isHost() const { return _isHost != 0; }
    int localPlayer() const { return _localPlayer; }

private:
    unsigned char _isHost = 0;
    unsigned char _inSession = 0;
    int _localPlayer = 0;
};

extern MultiplayerGameManager* theMultiplayerGameManager;

// True while a multiplayer session runs.
bool isMultiplayerSession();
