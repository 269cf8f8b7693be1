#pragma once
// Whether a multiplayer session runs, for the code below the multiplayer manager. The manager's
// library registers its answers when it is linked in; a program without it has no session.

// True while a multiplayer session runs.
bool isMultiplayerSession();
// A multiplayer game is active (the manager's in-session flag); false without a manager.
bool isMultiplayer();
bool isMultiplayerHost();

struct MultiplayerSessionAnswers {
    bool (*inSession)() = nullptr;  // a manager exists and is in a session
    bool (*isHost)() = nullptr;     // a manager exists and hosts
};
void registerMultiplayerSessionAnswers(const MultiplayerSessionAnswers& answers);
