// The lobby's calls over a session thread on 127.0.0.43: the failures the screens explain,
// and what a host alone may not do.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CommTnet/CommTnet.h"
#include "CommTnet/NetSessionThread.h"
#include "multiplayer/LobbyInterface.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/MultiplayerSessionLink.h"
#include "multiplayer/NetMessage.h"
#include "multiplayer/NetMessageRouter.h"

namespace {
struct Lobby : ::testing::Test {
    Lobby() : thread(nullptr, std::make_unique<CommTnet>(CommSettings{}, std::make_unique<TransportLibrary>(
                                                                            std::make_unique<TcpIpDriver>(0x7F00002Bu)))) {
        std::swap(savedThread, theNetSessionThread);
        std::swap(savedGame, theMultiplayerGameManager);
        std::swap(savedRouter, theNetMessageRouter);
        theNetSessionThread = &thread;
        theMultiplayerGameManager = &game;
        theNetMessageRouter = &router;
        game.setSender([this](NetMessage&) { ++sent; });
        linkNetSession(thread, game, router);
    }
    ~Lobby() override {
        thread.stop();
        theNetSessionThread = savedThread;
        theMultiplayerGameManager = savedGame;
        theNetMessageRouter = savedRouter;
    }
    void listed(const char* name, int open) {
        SessionRow r;
        std::strcpy(r.name, name);
        r.count = 1;
        r.open = open;
        thread.storeSessionRow(0, r);
    }
    NetSessionThread thread;
    MultiplayerGameManager game;
    NetMessageRouter router;
    int sent = 0;
    NetSessionThread* savedThread = nullptr;
    MultiplayerGameManager* savedGame = nullptr;
    NetMessageRouter* savedRouter = nullptr;
};
}  // namespace

TEST_F(Lobby, JoiningByNameNeedsAnOpenListedSession) {
    ASSERT_TRUE(selectNetProtocol(3));
    EXPECT_THROW(selectNetProtocol(2), ProtocolNotAvailableException);  // no IPX/SPX here
    listed("Friday", 0);
    try {
        joinSessionByName(3, "Friday");
        ADD_FAILURE() << "a closed session was joined";
    } catch (const SessionClosedException& e) {
        EXPECT_EQ(e.message, "The Session selected is closed.");
    }
    EXPECT_THROW(joinSessionByName(3, "Saturday"), SessionDoesNotExistException);
    EXPECT_THROW(joinSessionByAddress(3, "not an address", false), IPAddressNotValidException);
    EXPECT_FALSE(game.isInSession());
}

TEST_F(Lobby, AHostNeedsAUniqueNameAndHostsOnce) {
    ASSERT_TRUE(selectNetProtocol(3));
    listed("Friday", 1);
    EXPECT_THROW(hostMultiplayerSession(3, "Friday"), SessionNameNotUniqueException);
    EXPECT_FALSE(game.isInSession());
    hostMultiplayerSession(3, "");
    {
        std::lock_guard<std::recursive_mutex> g(thread.commLock());
        EXPECT_EQ(std::string(thread.comm().sessionName()).substr(0, 7), "Session");
    }
    ASSERT_TRUE(game.isInSession());
    EXPECT_TRUE(game.isHost());
    EXPECT_THROW(hostMultiplayerSession(3, "Again"), PlayerAlreadyConnectedException);
    EXPECT_THROW(joinSessionByName(3, "Friday"), PlayerAlreadyConnectedException);

    // Alone, the host launches nothing.
    launchMultiplayerGame();
    EXPECT_FALSE(game.gameLaunched());
    EXPECT_EQ(sent, 0);
    // At most the rows asked for.
    std::vector<LobbyPlayerRow> rows;
    int count = 0;
    EXPECT_TRUE(getSessionPlayers(&rows, count));
    EXPECT_TRUE(rows.empty());
    count = 1;
    EXPECT_TRUE(getSessionPlayers(&rows, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_FALSE(getSessionPlayers(nullptr, count));
}
