#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommTnet/CommTnet.h"
#include "CommTnet/NetSessionThread.h"
#include "CommTnet/PlayerChannelSet.h"
#include "platform/log.h"
#include "platform/net.h"
#include "platform/time.h"
#include "tests/CommTnet/TransportTestSupport.h"

using namespace transport_test;

namespace {
uint32_t ip(int d) { return 0x7F000000u | uint32_t(d); }

std::unique_ptr<CommTnet> commOn(int last) {
    return std::make_unique<CommTnet>(CommSettings{}, std::make_unique<TransportLibrary>(std::make_unique<TcpIpDriver>(ip(last))));
}

MpEventRecord record(const char* name, int last, uint32_t state = 0) {
    MpEventRecord r;
    std::strcpy(r.name, name);
    r.address = NetAddress::ipv4(ip(last));
    r.state = state;
    return r;
}
}  // namespace

TEST(CommTnet, SessionRowsFromTheNetwork) {
    VirtualClock clock;
    std::unique_ptr<CommTnet> c = commOn(20);
    ASSERT_TRUE(c->init(3));
    for (int i = 0; i < 9; ++i) {
        const std::string name = "S" + std::to_string(i);
        const MpEventRecord r = record(name.c_str(), 40 + i);
        c->onEvent(MPE_SESSION_FOUND, 0, &r, nullptr);
    }
    EXPECT_STREQ(c->row(6).name, "S6");
    EXPECT_STREQ(c->row(7).name, "S8");  // a ninth session takes the last row
    EXPECT_EQ(c->listSessions(), 8);

    // a joining node's state changes no row; a host with 16 players shows full and closed
    const MpEventRecord joiner = record("_gH0pP123456", 60, 3);
    c->onEvent(MPE_SESSION_STATE, 0, &joiner, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_STRNE(c->row(i).name, "_gH0pP123456");
    const MpEventRecord full = record("S3", 43, 116);
    c->onEvent(MPE_SESSION_STATE, 0, &full, nullptr);
    EXPECT_EQ(c->row(3).count, 16);
    EXPECT_EQ(c->row(3).open, 0);
    const MpEventRecord two = record("S4", 44, 2);
    c->onEvent(MPE_SESSION_STATE, 0, &two, nullptr);
    EXPECT_EQ(c->row(4).count, 2);
    EXPECT_EQ(c->row(4).open, 1);
    EXPECT_FALSE(c->isSessionNameUnique("S4"));

    // rows not heard of for 10 s go
    plat::time::advanceVirtualMs(9000);
    const MpEventRecord again = record("S1", 41);
    c->onEvent(MPE_SESSION_FOUND, 0, &again, nullptr);
    plat::time::advanceVirtualMs(1500);
    c->update();
    EXPECT_STREQ(c->row(1).name, "S1");
    EXPECT_FALSE(c->row(0).inUse());
    c->callShutdown();
}

TEST(CommTnet, TheHostAnnouncesItsCountAndItsClosing) {
    VirtualClock clock;
    std::unique_ptr<CommTnet> c = commOn(20);
    ASSERT_TRUE(c->init(3));
    EXPECT_FALSE(c->hostSession());  // no session name yet
    c->setSessionName("Friday");
    ASSERT_TRUE(c->hostSession());
    EXPECT_EQ(c->localPlayerNumber(), 1);
    EXPECT_EQ(c->library().stateValue(), 1u);
    c->update();
    EXPECT_EQ(c->library().stateValue(), 1u);
    c->closeSession();
    EXPECT_EQ(c->library().stateValue(), 101u);
    c->update();
    EXPECT_EQ(c->library().stateValue(), 101u);
    EXPECT_EQ(c->listSessions(), 1);
    EXPECT_STREQ(c->listed(0).name, "Friday");
    c->connectionShutdown();
    EXPECT_EQ(c->mode(), 0);
    c->callShutdown();
}

TEST(NetSessionThread, SessionNames) {
    NetSessionThread t(nullptr, commOn(20));
    const struct { const char* given; const char* kept; } cases[] = {
        {"Mr.Smith's.Game", "Mr:Smith's:Game"},
        {"0123456789012345678901234567890123456789", "01234567890123456789012345678"},
        {"Friday", "Friday"},
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(t.createSession(k.given));
        EXPECT_STREQ(t.comm().sessionName(), k.kept);
    }
    EXPECT_TRUE(t.createSession(""));
    EXPECT_EQ(std::string(t.comm().sessionName()).substr(0, 7), "Session");
    EXPECT_EQ(std::strlen(t.comm().sessionName()), 10u);
    EXPECT_FALSE(t.isProtocolAvailable(2));  // no IPX/SPX here
}

TEST(NetSessionThread, KeepAlivePeriods) {
    VirtualClock clock;
    NetSessionThread t(nullptr, commOn(20));
    t.keepAlive();
    EXPECT_EQ(t.comm().updateCount(), 0);  // no session: nothing
    ASSERT_TRUE(t.initComm(3));
    auto updatesOver = [&](int ms) {
        const int before = t.comm().updateCount();
        for (int i = 0; i < ms / 50; ++i) {
            plat::time::advanceVirtualMs(50);
            t.keepAlive();
        }
        return t.comm().updateCount() - before;
    };
    updatesOver(1000);  // settle onto the period
    EXPECT_EQ(updatesOver(6500), 10);  // every 650 ms: more than 600 passed
    t.createSession("Friday");
    ASSERT_TRUE(t.startHosting());
    t.setSessionClosed(true);
    updatesOver(2000);
    EXPECT_EQ(updatesOver(12500), 10);  // launched: more than 1200 ms
    t.stop();
}

TEST(NetSessionThread, StopEndsAThreadStuckOnAPeerWithinASecond) {
    NetSessionThread t(nullptr, commOn(20));
    t.start();
    t.createSession("Friday");
    ASSERT_TRUE(t.initComm(3));
    ASSERT_TRUE(t.startHosting());
    // a joiner on 127.0.0.21 that is meshed and then reads nothing
    TransportLibrary joiner(std::make_unique<TcpIpDriver>(ip(21)));
    MpFunctions fns;
    MpStartBlock block;
    std::strcpy(block.name, "_gH0pP000001");
    block.protocol = MP_NET_TCP_PLAY;
    block.tcp.port = 1791;
    block.tcp.explicitBroadcast = 1;
    block.tcp.broadcast = 0x7FFFFFFFu;
    bool played = false;
    ASSERT_TRUE(joiner.init(block, fns, [&](int e, int, const MpEventRecord*, const char*) { played |= e == MPE_PLAY_GAME; }));
    ASSERT_GE(joiner.slaveInit(block, NetAddress::ipv4(ip(20)), "127.0.0.20", 20), 0);
    for (int i = 0; i < 3000 && !(played && t.localPlayerCount() == 2); ++i) {
        t.keepAlive();
        joiner.pump(1);
    }
    ASSERT_TRUE(played);
    ASSERT_EQ(t.localPlayerCount(), 2);
    std::optional<Faults> faults;
    {
        // the session thread reads the entry table: changed where it holds no message
        std::lock_guard<std::recursive_mutex> g(t.commLock());
        faults.emplace();
        Faults::sendBlocks = true;
    }
    uint8_t data[250] = {};
    for (int i = 0; i < 60; ++i) t.queueSend(data, 250, 2, 0);
    plat::time::sleepMs(100);  // the thread is in its wait for the full ring
    t.stop();
    EXPECT_LT(t.lastStopMs(), 1000u);
    EXPECT_FALSE(t.lastStopDetached());
    joiner.shutdown(&fns);
}

namespace {
// A send that blocks while sends are held (at most 3 s), as on a peer that reads nothing and a
// socket whose buffer is full; the transport's own waits cannot cut it short.
std::atomic<bool> holdSends{false};
std::atomic<bool> sendHeld{false};
int heldSend(SockHandle h, const void* d, int c, int f) {
    if (holdSends) {
        sendHeld = true;
        for (int i = 0; i < 300 && holdSends; ++i) plat::time::sleepMs(10);
        sendHeld = false;
    }
    return SocketApi::platform().send(h, d, c, f);
}
}  // namespace

// A stop gives up on a session thread stuck past its second: it returns without waiting for
// the thread's lock, and the thread, left behind, owns what it touches until it ends, then ends
// the session itself. The session object may go meanwhile.
TEST(NetSessionThread, AThreadLeftBehindOwnsTheSessionUntilItEnds) {
    Faults faults;
    auto t = std::make_unique<NetSessionThread>(nullptr, commOn(22));
    t->start();
    t->createSession("Friday");
    ASSERT_TRUE(t->initComm(3));
    ASSERT_TRUE(t->startHosting());
    TransportLibrary joiner(std::make_unique<TcpIpDriver>(ip(23)));
    MpFunctions fns;
    MpStartBlock block;
    std::strcpy(block.name, "_gH0pP000001");
    block.protocol = MP_NET_TCP_PLAY;
    block.tcp.port = 1791;
    block.tcp.explicitBroadcast = 1;
    block.tcp.broadcast = 0x7FFFFFFFu;
    bool played = false;
    ASSERT_TRUE(joiner.init(block, fns, [&](int e, int, const MpEventRecord*, const char*) { played |= e == MPE_PLAY_GAME; }));
    ASSERT_GE(joiner.slaveInit(block, NetAddress::ipv4(ip(22)), "127.0.0.22", 22), 0);
    for (int i = 0; i < 3000 && !(played && t->localPlayerCount() == 2); ++i) {
        t->keepAlive();
        joiner.pump(1);
    }
    ASSERT_TRUE(played);
    ASSERT_EQ(t->localPlayerCount(), 2);
    {
        std::lock_guard<std::recursive_mutex> g(t->commLock());
        theSocketApi().send = heldSend;
        holdSends = true;
    }
    uint8_t data[250] = {};
    for (int i = 0; i < 200 && !sendHeld; ++i) {
        t->queueSend(data, 250, 2, 0);
        plat::time::sleepMs(10);
    }
    ASSERT_TRUE(sendHeld);
    t->stop();
    EXPECT_TRUE(t->lastStopDetached());
    EXPECT_TRUE(sendHeld) << "the stop waited for the thread";
    EXPECT_EQ(NetSessionThread::lateThreads(), 1);
    t.reset();
    holdSends = false;
    for (int i = 0; i < 300 && NetSessionThread::lateThreads() > 0; ++i) plat::time::sleepMs(10);
    EXPECT_EQ(NetSessionThread::lateThreads(), 0);
    joiner.shutdown(&fns);
}

namespace {
struct Received : ChannelListener {
    std::vector<std::vector<uint8_t>> messages;
    void receive(const uint8_t* b, int n, int) override { messages.emplace_back(b, b + n); }
};
}  // namespace

TEST(CommTnet, AUnitCutBetweenFramesWaitsForItsTail) {
    VirtualClock clock;
    std::unique_ptr<CommTnet> host = commOn(20);
    PlayerChannelSet channels;
    Received got;
    channels.setListener(&got);
    host->setChannels(&channels);
    CommNotices n;
    n.setInSession = [&](bool on) { channels.setInSession(on); };
    host->setNotices(n);
    ASSERT_TRUE(host->init(3));
    host->setSessionName("Friday");
    ASSERT_TRUE(host->hostSession());

    TransportLibrary joiner(std::make_unique<TcpIpDriver>(ip(21)));
    MpFunctions fns;
    MpStartBlock block;
    std::strcpy(block.name, "_gH0pP000001");
    block.protocol = MP_NET_TCP_PLAY;
    block.tcp.port = 1791;
    bool played = false;
    ASSERT_TRUE(joiner.init(block, fns, [&](int e, int, const MpEventRecord*, const char*) { played |= e == MPE_PLAY_GAME; }));
    ASSERT_GE(joiner.slaveInit(block, NetAddress::ipv4(ip(20)), "127.0.0.20", 20), 0);
    for (int i = 0; i < 5000 && !played; ++i) {
        host->pump(1);
        joiner.pump(0);
    }
    ASSERT_TRUE(played);
    ASSERT_EQ(host->localPlayerCount(), 2);

    // five units of two 120-byte messages from player 2: the first data frame (1024 bytes)
    // ends inside the fifth unit, whose tail follows in the next frame
    std::vector<uint8_t> stream;
    for (int u = 0; u < 5; ++u) {
        stream.push_back(242);
        for (int m = 0; m < 2; ++m) {
            stream.push_back(120);
            std::vector<uint8_t> msg(120, uint8_t(10 * u + m));
            msg[0] = uint8_t(2 | (9 << 6));  // sender 2, identifier 9
            msg[1] = 2;
            stream.insert(stream.end(), msg.begin(), msg.end());
        }
    }
    ASSERT_EQ(joiner.sendToPlayer(0, stream.data(), int(stream.size())), int(stream.size()));
    for (int i = 0; i < 200 && got.messages.size() < 8; ++i) {
        host->pump(1);
        channels.drain();
    }
    EXPECT_EQ(got.messages.size(), 8u);  // four whole units; the fifth waits
    ASSERT_TRUE(joiner.flushPlayer(0));
    for (int i = 0; i < 200 && got.messages.size() < 10; ++i) {
        host->pump(1);
        channels.drain();
    }
    ASSERT_EQ(got.messages.size(), 10u);
    EXPECT_EQ(got.messages[8].size(), 120u);
    EXPECT_EQ(got.messages[9][119], 41);
    joiner.shutdown(&fns);
    host->callShutdown();
}

TEST(NetSessionThread, UnitsReachTheChannelsThroughTheSessionThread) {
    NetSessionThread t(nullptr, commOn(20));
    Received got;
    t.channels().setListener(&got);
    CommNotices n;
    n.setInSession = [&](bool on) { t.channels().setInSession(on); };
    {
        std::lock_guard<std::recursive_mutex> g(t.commLock());
        t.comm().setNotices(n);
    }
    t.start();
    t.createSession("Friday");
    ASSERT_TRUE(t.initComm(3));
    ASSERT_TRUE(t.startHosting());
    TransportLibrary joiner(std::make_unique<TcpIpDriver>(ip(21)));
    MpFunctions fns;
    MpStartBlock block;
    std::strcpy(block.name, "_gH0pP000001");
    block.protocol = MP_NET_TCP_PLAY;
    block.tcp.port = 1791;
    bool played = false;
    ASSERT_TRUE(joiner.init(block, fns, [&](int e, int, const MpEventRecord*, const char*) { played |= e == MPE_PLAY_GAME; }));
    ASSERT_GE(joiner.slaveInit(block, NetAddress::ipv4(ip(20)), "127.0.0.20", 20), 0);
    for (int i = 0; i < 3000 && !(played && t.localPlayerCount() == 2); ++i) {
        t.keepAlive();
        joiner.pump(1);
    }
    ASSERT_EQ(t.localPlayerCount(), 2);
    // the joiner's units: read on the session thread, queued, drained here
    uint8_t unit[1 + 1 + 8] = {9, 8, uint8_t(2 | (9 << 6)), 2, 'u', 'n', 'i', 't', '!', '!'};
    for (int k = 0; k < 20; ++k) ASSERT_EQ(joiner.sendToPlayer(0, unit, int(sizeof unit)), int(sizeof unit));
    ASSERT_TRUE(joiner.flushPlayer(0));
    for (int i = 0; i < 2000 && got.messages.size() < 20; ++i) {
        t.keepAlive();
        t.channels().drain();
        plat::time::sleepMs(1);
    }
    ASSERT_EQ(got.messages.size(), 20u);
    EXPECT_EQ(got.messages[19][7], '!');
    // and the host's units go out through the thread to the joiner
    uint8_t data[4] = {uint8_t(1 | (9 << 6)), 2, 7, 7};
    ASSERT_TRUE(t.queueSend(data, 4, 2, 0));
    int peeked = -1;
    for (int i = 0; i < 2000 && peeked < 0; ++i) {
        t.keepAlive();
        joiner.pump(1);
        peeked = joiner.peekByte(0);
    }
    EXPECT_EQ(peeked, 4);  // the unit's length
    t.stop();
    joiner.shutdown(&fns);
}

// The thread's queue refuses what does not fit, and the sends taken out at a session's end
// leave the other messages in their order, also across the ring's end.
TEST(NetSessionThread, TheQueueRingKeepsOrderAndRefusesWhenFull) {
    ThreadMessageRing ring(4);
    auto msg = [](int number, intptr_t tag) {
        ThreadMessage m;
        m.message = number;
        m.lparam = tag;
        return m;
    };
    ASSERT_TRUE(ring.push_back(msg(kMsgReceive, 0)));
    ASSERT_TRUE(ring.push_back(msg(kMsgReceive, 1)));
    ring.pop_front();
    ring.pop_front();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ring.push_back(msg(i % 2 ? kMsgSend : kMsgReceive, 10 + i)));
    EXPECT_FALSE(ring.push_back(msg(kMsgSend, 99)));
    std::vector<ThreadMessage> sends;
    ring.takeOut(kMsgSend, sends);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].lparam, 11);
    EXPECT_EQ(sends[1].lparam, 13);
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring.front().lparam, 10);
    ring.pop_front();
    EXPECT_EQ(ring.front().lparam, 12);
    ASSERT_TRUE(ring.push_back(msg(kMsgReceive, 14)));
    ring.pop_front();
    EXPECT_EQ(ring.front().lparam, 14);
}

// The last unit queued before the session ends (a leave's command) goes out before the
// connections close: left to the thread, it was sent after the close and lost, and the joiner
// only saw its connection drop.
TEST(NetSessionThread, AUnitQueuedJustBeforeTheEndReachesThePeer) {
    NetSessionThread t(nullptr, commOn(22));
    t.start();
    t.createSession("Friday");
    ASSERT_TRUE(t.initComm(3));
    ASSERT_TRUE(t.startHosting());
    TransportLibrary joiner(std::make_unique<TcpIpDriver>(ip(23)));
    MpFunctions fns;
    MpStartBlock block;
    std::strcpy(block.name, "_gH0pP000001");
    block.protocol = MP_NET_TCP_PLAY;
    block.tcp.port = 1791;
    bool played = false;
    ASSERT_TRUE(joiner.init(block, fns, [&](int e, int, const MpEventRecord*, const char*) { played |= e == MPE_PLAY_GAME; }));
    ASSERT_GE(joiner.slaveInit(block, NetAddress::ipv4(ip(22)), "127.0.0.22", 22), 0);
    for (int i = 0; i < 3000 && !(played && t.localPlayerCount() == 2); ++i) {
        t.keepAlive();
        joiner.pump(1);
    }
    ASSERT_EQ(t.localPlayerCount(), 2);
    int peeked = -1;
    joiner.onData = [&](int index) {
        if (peeked < 0) peeked = joiner.peekByte(index);
    };
    {
        // Holding the comm lock keeps the unit in the thread's queue until the end comes.
        std::lock_guard<std::recursive_mutex> g(t.commLock());
        uint8_t data[4] = {uint8_t(1 | (9 << 6)), 2, 51, 0};
        ASSERT_TRUE(t.queueSend(data, 4, 2, 0));
        t.endSession();
    }
    for (int i = 0; i < 2000 && peeked < 0; ++i) joiner.pump(1);
    EXPECT_EQ(peeked, 4);  // the unit's length
    t.stop();
    joiner.shutdown(&fns);
}

// Two copies of the program on one machine each bind their own loopback address from
// [Communication] "LocalIpAddress"; a text that is no dotted address keeps any address.
TEST(CommTnet, TheLocalIpAddressSettingBindsEverySocketToIt) {
    struct Case {
        const char* text;
        uint32_t bound;  // host order; 0: any address
    } cases[] = {{"127.0.0.23", ip(23)}, {"127.0.0.24", ip(24)}, {"", 0}, {"localhost", 0},
                 {"127.1", 0}, {"127.0.0.300", 0}, {"0.0.0.0", 0}, {" 127.0.0.5", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        plat::net::setLocalAddress(0);
        CommSettings s;
        s.localIpAddress = k.text;
        CommTnet c(s);
        ASSERT_TRUE(c.init(3));
        TransportDriver* d = c.library().driver();
        ASSERT_NE(d, nullptr);
        if (k.bound) {
            EXPECT_EQ(plat::net::localAddressSetting(), __builtin_bswap32(k.bound));
            ASSERT_EQ(d->ownCount(), 1);
            EXPECT_EQ(d->own(0).ip, k.bound);
            EXPECT_TRUE(c.library().isLocalAddress(NetAddress::ipv4(k.bound)));
        } else {
            EXPECT_EQ(plat::net::localAddressSetting(), 0u);
            EXPECT_FALSE(c.library().isLocalAddress(NetAddress::ipv4(ip(23))));
        }
    }
    plat::net::setLocalAddress(0);
}

// A host that refuses a join by address: the joiner logs why and marks the join failed for the
// shell's wait (it ends after three join time-outs and shows the failure only when marked). A
// join the host takes leaves the mark clear.
TEST(CommTnet, AJoinByAddressTheHostRefusesIsReportedWithItsReason) {
    struct Case {
        const char* game;  // the joiner's game name (nullptr: this game's)
        const char* name;  // the joiner's transport name (nullptr: its own)
        int refusal;
        const char* words;
        bool closed = false;    // the host has closed its session to newcomers
        bool reopened = false;  // and opened it again (an all-out-war game in flight)
    } cases[] = {{"XXX1", nullptr, 8, "another game"},
                 {nullptr, "Friday", 10, "has this machine's name"},
                 {nullptr, nullptr, 3, "closed to new players", true},
                 {nullptr, nullptr, 0, nullptr, true, true},
                 {nullptr, nullptr, 0, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.refusal);
        std::vector<std::string> warnings;
        plat::log::setCapture([&](plat::log::Level level, const std::string& line) {
            if (level == plat::log::Level::Warning && line.find("join refused") != std::string::npos) warnings.push_back(line);
        });
        std::unique_ptr<CommTnet> host = commOn(30), joiner = commOn(31);
        ASSERT_TRUE(host->init(3));
        host->setSessionName("Friday");
        ASSERT_TRUE(host->hostSession());
        if (k.closed) host->closeSession();
        if (k.reopened) host->reopenSession();
        ASSERT_TRUE(joiner->init(3));
        if (k.game) joiner->library().setJoinGameName(k.game);
        if (k.name) joiner->library().setOwnName(k.name);
        ASSERT_TRUE(joiner->joinSessionDirect("127.0.0.30"));
        bool failed = false;
        const auto ms = [] { return plat::time::highResNs() / 1000000; };
        int64_t until = ms() + 8000;
        while (ms() < until && !joiner->inSession()) {
            host->pump(1);
            host->update();
            joiner->pump(1);
            joiner->update();
            // a while longer once refused: the transport asks again meanwhile
            if (!failed && joiner->joinFailedFlag(false)) failed = true, until = ms() + 1500;
        }
        EXPECT_EQ(failed, k.refusal != 0);
        EXPECT_EQ(joiner->joinRefusal(), k.refusal);
        EXPECT_EQ(joiner->inSession(), k.refusal == 0);
        if (!k.words) {
            EXPECT_TRUE(warnings.empty());
        }
        if (k.words) {
            ASSERT_EQ(warnings.size(), 1u);  // once, however often the transport asks again
            EXPECT_NE(warnings[0].find("join refused by the host of 'Friday'"), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find(k.words), std::string::npos) << warnings[0];
        }
        EXPECT_TRUE(joiner->joinFailedFlag(true) == failed);
        EXPECT_FALSE(joiner->joinFailedFlag(true));  // read once
        plat::log::setCapture(nullptr);
        joiner->callShutdown();
        host->callShutdown();
    }
}

// Rows are kept by session name: a second session of the same name heard of elsewhere takes
// the row's address, and a join by address must still go to the address asked for.
TEST(CommTnet, AJoinByAddressGoesThereWhenASessionOfTheSameNameIsHeardElsewhere) {
    std::unique_ptr<CommTnet> host = commOn(30), joiner = commOn(31);
    ASSERT_TRUE(host->init(3));
    host->setSessionName("Friday");
    ASSERT_TRUE(host->hostSession());
    ASSERT_TRUE(joiner->init(3));
    ASSERT_TRUE(joiner->joinSessionDirect("127.0.0.30"));
    const MpEventRecord elsewhere = record("Friday", 32);  // nothing listens there
    const auto ms = [] { return plat::time::highResNs() / 1000000; };
    for (const int64_t until = ms() + 8000; ms() < until && !joiner->inSession();) {
        host->pump(1);
        host->update();
        joiner->onEvent(MPE_SESSION_FOUND, 0, &elsewhere, nullptr);
        joiner->pump(1);
        joiner->update();
    }
    EXPECT_TRUE(joiner->inSession());
    EXPECT_EQ(host->localPlayerCount(), 2);
    joiner->callShutdown();
    host->callShutdown();
}
