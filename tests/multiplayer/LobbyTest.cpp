// The lobby's calls over a session thread on 127.0.0.43: the failures the screens explain,
// and what a host alone may not do.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CommTnet/CommTnet.h"
#include "app/AppLobbyServices.h"
#include "gamedb/UtExceptionBase.h"
#include "CommTnet/NetSessionThread.h"
#include "multiplayer/LobbyInterface.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/MultiplayerSessionLink.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRouter.h"

namespace {
// Puts its own thread, game and router behind the program's global pointers for the length of one
// test. The saved pointers start null, so each swap clears the global and keeps the old value for
// the destructor to put back.
struct Lobby : ::testing::Test {
    Lobby() : thread(nullptr, std::make_unique<CommTnet>(CommSettings{}, std::make_unique<TransportLibrary>(
                                                                            std::make_unique<TcpIpDriver>(0x7F00002Bu)))) {
        std::swap(savedThread, theNetSessionThread);
        std::swap(savedGame, theMultiplayerGameManager);
        std::swap(savedRouter, theNetMessageRouter);
        theNetSessionThread = &thread;
        theMultiplayerGameManager = &game;
        theNetMessageRouter = &router;
        // Outgoing messages are counted here, not sent, so a test can tell that a call produced
        // none.
        game.setSender([this](NetMessage&) { ++sent; });
        linkNetSession(thread, game, router);
    }
    ~Lobby() override {
        // The thread stops first, while the game and router linked to it still exist. Members are
        // destroyed in reverse order, so both would be gone before the thread's own destructor
        // ran.
        thread.stop();
        theNetSessionThread = savedThread;
        theMultiplayerGameManager = savedGame;
        theNetMessageRouter = savedRouter;
    }
    // Plays the part of a session found on the network. The name is copied without a length check,
    // so it must fit the row's array with its terminator.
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
    // The fixture's transport library was given just a TCP/IP driver, so protocol 3 can be
    // selected and 2 cannot.
    ASSERT_TRUE(selectNetProtocol(3));
    EXPECT_THROW(selectNetProtocol(2), ProtocolNotAvailableException);  // no IPX/SPX here
    listed("Friday", 0);
    // A try block replaces EXPECT_THROW because the message is compared too; ADD_FAILURE covers a
    // join that returns normally.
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
        // The lock is held while the name is copied, since the session thread shares this comm,
        // and the block releases it before the next lobby call. Comparing seven characters leaves
        // the rest of the name free.
        std::lock_guard<std::recursive_mutex> g(thread.commLock());
        EXPECT_EQ(std::string(thread.comm().sessionName()).substr(0, 7), "Session");
    }
    ASSERT_TRUE(game.isInSession());
    EXPECT_TRUE(game.isHost());
    EXPECT_THROW(hostMultiplayerSession(3, "Again"), PlayerAlreadyConnectedException);
    // Friday is still listed as open, so the listing gives no reason to refuse; the session
    // already held does.
    EXPECT_THROW(joinSessionByName(3, "Friday"), PlayerAlreadyConnectedException);

    // Alone, the host launches nothing.
    launchMultiplayerGame();
    EXPECT_FALSE(game.gameLaunched());
    EXPECT_EQ(sent, 0);
    // At most the rows asked for.
    std::vector<LobbyPlayerRow> rows;
    // The count is the room on the way in and the rows delivered on the way out: 0 leaves the list
    // empty, 1 yields one row. A null list is refused here, while the lobby services accept one
    // with a count of 0.
    int count = 0;
    EXPECT_TRUE(getSessionPlayers(&rows, count));
    EXPECT_TRUE(rows.empty());
    count = 1;
    EXPECT_TRUE(getSessionPlayers(&rows, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_FALSE(getSessionPlayers(nullptr, count));
}

// A second copy on the address of one that hosts finds the game's port taken: the box says so
// and names the setting that gives each copy its own address.
TEST_F(Lobby, AHostWhosePortIsTakenSaysWhy) {
    // This thread has its own comm and driver on the fixture's address but is not put in the
    // global pointer, so the lobby calls below still act through the fixture's thread.
    NetSessionThread first(nullptr, std::make_unique<CommTnet>(CommSettings{}, std::make_unique<TransportLibrary>(
                                                                                std::make_unique<TcpIpDriver>(0x7F00002Bu))));
    first.start();
    first.initComm(3);
    {
        std::lock_guard<std::recursive_mutex> g(first.commLock());
        first.comm().setSessionName("First");
    }
    // The first copy must be hosting before the second tries, or the port would still be free.
    ASSERT_TRUE(first.startHosting());
    LobbyServices& l = appLobbyServices();
    ASSERT_TRUE(l.selectNetProtocol(3).ok());
    const LobbyResult r = l.hostMultiplayerSession(3, "Second");
    EXPECT_EQ(r.failure, LobbyFailure::FailedToCreateASession);
    EXPECT_NE(r.detail.find("LocalIpAddress=loopback"), std::string::npos) << r.detail;
    EXPECT_FALSE(game.isInSession());
    first.stop();
}

// The screens read the lobby through the program's lobby services: each failure keeps its kind
// and its text, and the lists keep the two-call rule.
TEST_F(Lobby, TheScreensSeeEachFailureWithItsText) {
    LobbyServices& l = appLobbyServices();
    EXPECT_TRUE(l.selectNetProtocol(3).ok());
    const LobbyResult ipx = l.selectNetProtocol(2);
    EXPECT_EQ(ipx.failure, LobbyFailure::ProtocolNotAvailable);
    EXPECT_EQ(ipx.text, "The protocol is not available.");
    listed("Friday", 0);
    // What the direct call throws as SessionClosedException arrives here as a value, a kind plus
    // the same text.
    const LobbyResult closed = l.joinSessionByName(3, "Friday");
    EXPECT_EQ(closed.failure, LobbyFailure::SessionClosed);
    EXPECT_EQ(closed.text, "The Session selected is closed.");
    EXPECT_EQ(l.joinSessionByName(3, "Saturday").failure, LobbyFailure::SessionDoesNotExist);
    const LobbyResult bad = l.joinSessionByAddress(3, "not an address", false);
    EXPECT_EQ(bad.failure, LobbyFailure::IPAddressNotValid);
    EXPECT_EQ(bad.text, "IP Address not valid");
    // A null list with a count of 0 asks how many rows there are; the second call passes the room
    // in count and gets the row.
    int count = 0;
    EXPECT_TRUE(l.getSessions(3, nullptr, count).ok());
    ASSERT_EQ(count, 1);
    LobbySessionRow row;
    count = 1;
    EXPECT_TRUE(l.getSessions(3, &row, count).ok());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(row.name, "Friday");
    EXPECT_FALSE(row.open);

    listed("Friday", 1);
    EXPECT_EQ(l.hostMultiplayerSession(3, "Friday").failure, LobbyFailure::SessionNameNotUnique);
    EXPECT_TRUE(l.hostMultiplayerSession(3, "Host1").ok());
    const LobbyResult again = l.hostMultiplayerSession(3, "Again");
    EXPECT_EQ(again.failure, LobbyFailure::PlayerAlreadyConnected);
    EXPECT_EQ(again.text, "Player already connected to a session");
    count = 0;
    EXPECT_TRUE(l.getSessionPlayers(nullptr, count));
    EXPECT_EQ(count, 1);
    LobbyPlayerRow player;
    EXPECT_TRUE(l.getSessionPlayers(&player, count));
    EXPECT_EQ(count, 1);
    // Any other failure of the family is shown by its own text.
    const LobbyResult other = lobbyResultOf([] { throw MissionNameInvalid(); });
    EXPECT_EQ(other.failure, LobbyFailure::Other);
    EXPECT_EQ(other.text, "The mission name is invalid");
}
