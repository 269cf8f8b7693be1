#include "multiplayer/MultiplayerSessionLink.h"

#include <memory>
#include <vector>

#include "CommTnet/NetSessionThread.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"

namespace {
// The channels' end of the router. The game manager and the router belong to the main thread,
// while the session thread raises notices and may hand over units: what arrives there goes
// through the game's inbox and reaches them on their own thread. The channels own this with the
// session's core, so a thread left behind by its stop reaches the inbox and nothing freed.
class RouterOnGameThread : public ChannelListener {
public:
    RouterOnGameThread(std::shared_ptr<MultiplayerGameManager::Inbox> inbox, NetMessageRouter& router)
        : _inbox(std::move(inbox)), _router(router) {}
    void receive(const uint8_t* bytes, int length, int sender) override {
        // The frame's own units arrive on the game's thread and go straight on, with no copy.
        if (_inbox->onOwnerThread()) {
            if (_inbox->isOpen()) _router.receive(bytes, length, sender);
            return;
        }
        auto copy = std::make_shared<std::vector<uint8_t>>(bytes, bytes + (length > 0 ? length : 0));
        NetMessageRouter& router = _router;
        _inbox->deliver([copy, length, sender, &router] { router.receive(copy->data(), length, sender); });
    }
    void playerAdded(int player) override {
        NetMessageRouter& router = _router;
        _inbox->deliver([&router, player] { router.playerAdded(player); });
    }
    void localPlayerSet(int player) override {
        NetMessageRouter& router = _router;
        _inbox->deliver([&router, player] { router.localPlayerSet(player); });
    }

private:
    std::shared_ptr<MultiplayerGameManager::Inbox> _inbox;
    NetMessageRouter& _router;
};
}  // namespace

void linkNetSession(NetSessionThread& session, MultiplayerGameManager& manager, NetMessageRouter& router) {
    std::shared_ptr<MultiplayerGameManager::Inbox> inbox = manager.inbox();
    session.channels().setListener(std::make_shared<RouterOnGameThread>(inbox, router));
    router.setChannels(&session.channels());
    CommNotices n;
    MultiplayerGameManager* game = &manager;
    NetMessageRouter* net = &router;
    n.setInSession = [inbox, game](bool on) { inbox->deliver([game, on] { game->setInSession(on); }); };
    n.setHost = [inbox, game](bool on) { inbox->deliver([game, on] { game->setHost(on); }); };
    n.joinFailed = [inbox, game] { inbox->deliver([game] { game->onJoinFailed(); }); };
    n.sessionLost = [inbox, game](bool byAddress) { inbox->deliver([game, byAddress] { game->onSessionLost(byAddress); }); };
    // The host treats a lost connection as a leave request on its next pass (its seats and
    // barriers are released there); a client only forgets the player.
    n.playerLeft = [inbox, game, net](int player) {
        inbox->deliver([game, net, player] {
            net->playerRemoved(player);
            if (game->isHost()) game->requestPlayerDrop(player);
            else game->onPlayerLeft(player);
        });
    };
    std::lock_guard<std::recursive_mutex> g(session.commLock());
    session.comm().setNotices(std::move(n));
    session.setGameLaunchedQuery([&manager] { return manager.isGameActive(); });
}
