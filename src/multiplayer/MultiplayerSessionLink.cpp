#include "multiplayer/MultiplayerSessionLink.h"

#include "CommTnet/NetSessionThread.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "platform/log.h"

void linkNetSession(NetSessionThread& session, MultiplayerGameManager& manager, NetMessageRouter& router) {
    session.channels().setListener(&router);
    CommNotices n;
    n.setInSession = [&manager](bool on) { manager.setInSession(on); };
    n.setHost = [&manager](bool on) { manager.setHost(on); };
    n.joinFailed = [&manager] { manager.onJoinFailed(); };
    n.sessionLost = [&manager](bool byAddress) { manager.onSessionLost(byAddress); };
    n.playerLeft = [&manager, &router](int player) {
        router.playerRemoved(player);
        manager.onPlayerLeft(player);
    };
    std::lock_guard<std::recursive_mutex> g(session.commLock());
    session.comm().setNotices(std::move(n));
    session.setGameLaunchedQuery([&manager] { return manager.isGameActive(); });
}

bool selectNetProtocol(int code) {
    if (!theNetSessionThread) return false;
    NetSessionThread& t = *theNetSessionThread;
    if (!t.isProtocolAvailable(code)) {
        plat::log::warning("transport: the protocol %d is not available", code);
        return false;
    }
    if (t.isSessionActive() && t.protocolCode() == (code == 2 ? 2 : 3)) return true;
    t.start();
    return t.initComm(code);
}

bool hostMultiplayerSession(int code, const char* sessionName) {
    if (!selectNetProtocol(code)) return false;
    if (theMultiplayerGameManager && theMultiplayerGameManager->isInSession()) {
        plat::log::warning("Player already connected to a session");
        return false;
    }
    if (!theNetSessionThread->createSession(sessionName)) {
        plat::log::warning("The session name is not unique.");
        return false;
    }
    if (!theNetSessionThread->startHosting()) {
        plat::log::warning("Failed to create a session.");
        return false;
    }
    return true;
}

bool joinSessionByAddress(int code, const char* addressText, bool direct) {
    if (!theNetSessionThread) return false;
    if (direct) {
        theNetSessionThread->joinDirect(addressText);
        return true;
    }
    if (!selectNetProtocol(code)) return false;
    if (theMultiplayerGameManager && theMultiplayerGameManager->isInSession()) {
        plat::log::warning("Player already connected to a session");
        return false;
    }
    if (!theNetSessionThread->joinByAddress(addressText)) {
        plat::log::warning("IP Address not valid");
        return false;
    }
    return true;
}
