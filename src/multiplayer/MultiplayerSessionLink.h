#pragma once
// Ties the comm layer to the game: the communication object's notices go to the game manager,
// the channels' received messages to the router; and the launch's host and join operations.
class NetSessionThread;
class MultiplayerGameManager;
class NetMessageRouter;

void linkNetSession(NetSessionThread& session, MultiplayerGameManager& manager, NetMessageRouter& router);

// Starts the session thread and the communication object for the protocol (2 IPX/SPX, any
// other TCP/IP) unless it runs already; false when the protocol is not available.
bool selectNetProtocol(int code);
// Hosts a session under the name; false (with a log line saying why) when already in a
// session, the name is taken, or hosting failed.
bool hostMultiplayerSession(int code, const char* sessionName);
// Joins by address; with direct, the session thread finds and joins the host by itself.
bool joinSessionByAddress(int code, const char* addressText, bool direct);
