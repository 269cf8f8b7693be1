#pragma once
// Whether a multiplayer session runs, for the code below the multiplayer manager. The manager's
// library registers its answers when it is linked in; a program without it has no session.

// True while a multiplayer session runs.
bool isMultiplayerSession();
// A multiplayer game is active (the manager's in-session flag); false without a manager.
bool isMultiplayer();
bool isMultiplayerHost();
// In a session whose game was launched.
bool isMultiplayerGameActive();
// The session's game is an all-out war (the manager's game mode); false without a manager.
bool isAllOutWarGame();

// The host is player 1 of a session.
constexpr int kMultiplayerHostPlayer = 1;

struct MultiplayerSessionAnswers {
    bool (*inSession)() = nullptr;  // a manager exists and is in a session
    bool (*isHost)() = nullptr;     // a manager exists and hosts
    bool (*gameActive)() = nullptr; // a manager exists and its game is launched in a session
    bool (*allOutWar)() = nullptr;  // a manager exists and its game mode is set
};
void registerMultiplayerSessionAnswers(const MultiplayerSessionAnswers& answers);
