#pragma once
// Ties the comm layer to the game: the communication object's notices go to the game manager,
// the channels' received messages to the router. The lobby's calls are in LobbyInterface.h.
class NetSessionThread;
class MultiplayerGameManager;
class NetMessageRouter;

void linkNetSession(NetSessionThread& session, MultiplayerGameManager& manager, NetMessageRouter& router);
