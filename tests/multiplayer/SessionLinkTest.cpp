// The session thread's notices and channel events reach the game manager and the router, which
// belong to the main thread: raised on another thread they wait for the game's next pass, and
// raised after the game has gone they touch nothing. Run under ThreadSanitizer (label threads).
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "CommTnet/CommTnet.h"
#include "CommTnet/NetSessionThread.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/MultiplayerSessionLink.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRouter.h"

namespace {
// No transport is opened: the notices are raised by hand, as the communication object would.
std::unique_ptr<NetSessionThread> session() { return std::make_unique<NetSessionThread>(nullptr, std::make_unique<CommTnet>()); }

TEST(SessionLink, WhatTheSessionThreadRaisesIsDoneOnTheGamesThread) {
    auto thread = session();
    MultiplayerGameManager game;
    game.setSender([](NetMessage&) {});
    NetMessageRouter router;
    linkNetSession(*thread, game, router);
    const CommNotices notices = thread->comm().notices();
    std::atomic<bool> done{false};
    // The game's passes go on while the other thread raises its notices.
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) notices.setInSession(i % 2 == 0);
        notices.setInSession(true);
        done = true;
    });
    while (!done) game.update();
    other.join();
    std::thread([&] {
        notices.setHost(true);
        thread->channels().addPlayer(5);
    }).join();
    EXPECT_FALSE(game.isHost()) << "a notice from another thread acted before the game's pass";
    EXPECT_FALSE(router.isConnected(5));
    game.update();
    EXPECT_TRUE(game.isInSession());
    EXPECT_TRUE(game.isHost());
    EXPECT_TRUE(router.isConnected(5));
    // Raised on the game's own thread (a call the main loop made), a notice acts at once.
    notices.setHost(false);
    EXPECT_FALSE(game.isHost());
    thread->channels().addPlayer(6);
    EXPECT_TRUE(router.isConnected(6));
}

TEST(SessionLink, ANoticeAfterTheGameHasGoneTouchesNothing) {
    auto thread = session();
    CommNotices notices;
    {
        auto game = std::make_unique<MultiplayerGameManager>();
        auto router = std::make_unique<NetMessageRouter>();
        linkNetSession(*thread, *game, *router);
        notices = thread->comm().notices();
    }
    // A session thread left behind by its stop still raises them: on its thread or on this one.
    std::thread late([&] {
        notices.playerLeft(3);
        notices.sessionLost(false);
        thread->channels().addPlayer(4);
    });
    late.join();
    notices.setInSession(true);
    notices.playerLeft(2);
    thread->channels().setLocalPlayer(1);
    SUCCEED();
}
}  // namespace
