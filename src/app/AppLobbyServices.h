#pragma once
// The multiplayer screens' services answered by the lobby calls, the multiplayer game manager
// and the application frame.
#include <functional>

#include "shell/LobbyServices.h"

LobbyServices& appLobbyServices();
// Runs a lobby call and turns the lobby's exceptions into the result the screens read: the
// exception's kind and its text (any other failure of the family keeps its text as Other).
LobbyResult lobbyResultOf(const std::function<void()>& call);
