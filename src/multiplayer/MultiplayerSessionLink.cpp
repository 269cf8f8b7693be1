#include "multiplayer/MultiplayerSessionLink.h"

#include "CommTnet/NetSessionThread.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"

void linkNetSession(NetSessionThread& session, MultiplayerGameManager& manager, NetMessageRouter& router) {
    session.channels().setListener(&router);
    router.setChannels(&session.channels());
    CommNotices n;
    n.setInSession = [&manager](bool on) { manager.setInSession(on); };
    n.setHost = [&manager](bool on) { manager.setHost(on); };
    n.joinFailed = [&manager] { manager.onJoinFailed(); };
    n.sessionLost = [&manager](bool byAddress) { manager.onSessionLost(byAddress); };
    // The host treats a lost connection as a leave request on its next pass (its seats and
    // barriers are released there); a client only forgets the player.
    n.playerLeft = [&manager, &router](int player) {
        router.playerRemoved(player);
        if (manager.isHost()) manager.requestPlayerDrop(player);
        else manager.onPlayerLeft(player);
    };
    std::lock_guard<std::recursive_mutex> g(session.commLock());
    session.comm().setNotices(std::move(n));
    session.setGameLaunchedQuery([&manager] { return manager.isGameActive(); });
}
