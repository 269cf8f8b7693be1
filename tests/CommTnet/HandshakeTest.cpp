#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommTnet/TransportLibrary.h"
#include "tests/CommTnet/TransportTestSupport.h"

using namespace transport_test;

namespace {
uint32_t ip(int d) { return 0x7F000000u | uint32_t(d); }

struct Event {
    int event, parameter;
    std::string name;
};

struct Node {
    std::unique_ptr<TransportLibrary> lib;
    MpFunctions fns;
    MpStartBlock block;
    std::vector<Event> events;
    std::vector<int> joined;
    explicit Node(int last, const char* name) : lib(std::make_unique<TransportLibrary>(std::make_unique<TcpIpDriver>(ip(last)))) {
        std::strncpy(block.name, name, 30);
        block.protocol = MP_NET_TCP_PLAY;
        block.tcp.broadcast = 0x7FFFFFFFu;
        block.tcp.port = 1791;
        block.tcp.explicitBroadcast = 1;
        lib->onJoined = [this](int i) { joined.push_back(i); };
        EXPECT_TRUE(lib->init(block, fns, [this](int e, int p, const MpEventRecord* r, const char* t) {
            events.push_back({e, p, r ? r->name : (t ? t : "")});
        }));
        MpSettings s = lib->getSettings();
        s.keepOpen = 1;
        lib->setSettings(s);
    }
    bool has(int event, int parameter = -1) const {
        for (const Event& e : events)
            if (e.event == event && (parameter < 0 || e.parameter == parameter)) return true;
        return false;
    }
    int present() const { return __builtin_popcount(lib->presentMask()); }
    bool meshed(int players) const {
        if (present() != players) return false;
        for (int i = 0; i < 16; ++i) {
            const PlayerConnection* p = lib->player(i);
            if (p && p->inUse && !p->isSelf && !p->dataMode) return false;
        }
        return true;
    }
};

// Pumps every node until the condition holds or the (real) time is up.
bool pumpUntil(std::vector<Node*> nodes, const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; waited < ms; ++waited) {
        for (Node* n : nodes) n->lib->pump(0);
        if (done()) return true;
        for (Node* n : nodes) n->lib->pump(1);
    }
    return done();
}

NetAddress at(int last) { return NetAddress::ipv4(ip(last)); }
}  // namespace

class Handshake : public ::testing::Test {
protected:
    VirtualClock clock;  // handshake time-outs stand still, closes do not wait
};

TEST_F(Handshake, ThreeJoinersThenStartBuildTheMesh) {
    Node host(20, "Friday"), a(21, "_gH0pP000001"), b(22, "_gH0pP000002"), c(23, "_gH0pP000003");
    ASSERT_GT(host.lib->masterInit(host.block, "VXA2"), 0);
    for (Node* j : {&a, &b, &c}) {
        ASSERT_GE(j->lib->slaveInit(j->block, at(20), "127.0.0.20", 20), 0);
        ASSERT_TRUE(pumpUntil({&host, &a, &b, &c}, [&] { return j->has(MPE_PLAYER_CONNECTED); }));
        EXPECT_FALSE(j->lib->inPlay());
    }
    EXPECT_EQ(host.present(), 4);
    host.lib->startGame();
    std::vector<Node*> all{&host, &a, &b, &c};
    ASSERT_TRUE(pumpUntil(all, [&] { return host.has(MPE_PLAY_GAME) && a.has(MPE_PLAY_GAME) && b.has(MPE_PLAY_GAME) && c.has(MPE_PLAY_GAME); }));
    ASSERT_TRUE(pumpUntil(all, [&] { return host.meshed(4) && a.meshed(4) && b.meshed(4) && c.meshed(4); }));
    EXPECT_EQ(a.joined, std::vector<int>{1});
    EXPECT_EQ(b.joined, std::vector<int>{2});
    EXPECT_EQ(c.joined, std::vector<int>{3});
    EXPECT_TRUE(host.lib->inPlay());

    // game data from the host reaches a joiner through the mesh
    const uint8_t unit[] = {3, 1, 2, 3};
    ASSERT_EQ(host.lib->sendToPlayer(2, unit, 4), 4);
    ASSERT_TRUE(host.lib->flushPlayer(2));
    uint8_t out[16];
    ASSERT_TRUE(pumpUntil(all, [&] { return b.lib->peekByte(0) >= 0; }));
    EXPECT_EQ(b.lib->readData(0, out, 16, false), 4);
    EXPECT_EQ(std::memcmp(out, unit, 4), 0);
    // and between two joiners
    ASSERT_EQ(c.lib->sendToPlayer(1, unit, 4), 4);
    ASSERT_TRUE(c.lib->flushPlayer(1));
    ASSERT_TRUE(pumpUntil(all, [&] { return a.lib->peekByte(3) >= 0; }));
    EXPECT_EQ(a.lib->readData(3, out, 16, false), 4);

    // a late joiner is told at once, connects to everybody and gets play
    Node d(24, "_gH0pP000004");
    all.push_back(&d);
    ASSERT_GE(d.lib->slaveInit(d.block, at(20), "127.0.0.20", 20), 0);
    ASSERT_TRUE(pumpUntil(all, [&] { return d.has(MPE_PLAY_GAME) && d.meshed(5); }));
    EXPECT_TRUE(pumpUntil(all, [&] { return host.meshed(5) && a.meshed(5) && b.meshed(5) && c.meshed(5); }));
    EXPECT_EQ(d.joined, std::vector<int>{4});

    // a player that leaves is gone from everybody's list
    c.lib->slaveStop();
    EXPECT_TRUE(pumpUntil(all, [&] { return host.present() == 4 && a.present() == 4 && d.present() == 4; }));
    EXPECT_TRUE(host.has(MPE_PLAYER_INFO, 1));
}

TEST_F(Handshake, RefusalsCloseTheJoiner) {
    Node host(20, "Friday"), a(21, "_gH0pP000001");
    ASSERT_GT(host.lib->masterInit(host.block, "VXA2"), 0);
    ASSERT_GE(a.lib->slaveInit(a.block, at(20), "127.0.0.20", 20), 0);
    ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.has(MPE_PLAYER_CONNECTED); }));

    struct Case {
        const char* name;
        const char* game;
        bool full;
        int code;
    } cases[] = {
        {"_gH0pP000009", "XYZ", false, 8},   // another game
        {"_gH0pP000001", nullptr, false, 10}, // a name already in the session
        {"_gH0pP000010", nullptr, true, 4},   // sixteen players already
    };
    for (const Case& k : cases) {
        Node j(25, k.name);
        if (k.game) j.lib->setJoinGameName(k.game);
        if (k.full) host.lib->overridePlayerCount(16);
        ASSERT_GE(j.lib->slaveInit(j.block, at(20), "127.0.0.20", 20), 0);
        EXPECT_TRUE(pumpUntil({&host, &a, &j}, [&] { return j.has(MPE_ERROR, k.code); })) << k.code;
        EXPECT_FALSE(j.has(MPE_PLAYER_CONNECTED)) << k.code;
        if (k.full) host.lib->overridePlayerCount(2);
        EXPECT_EQ(host.present(), 2) << k.code;
        pumpUntil({&host, &a, &j}, [] { return false; }, 20);
    }
}

// Once the host has closed its session to newcomers (its state value carries the +100 of a
// closed session), a late joiner is refused before it is taken into the mesh: nobody lists it,
// it learns why, and a request it repeats is refused the same.
TEST_F(Handshake, AClosedSessionInPlayRefusesALateJoinerBeforeAnyoneMeetsIt) {
    Node host(20, "Friday"), a(21, "_gH0pP000001");
    ASSERT_GT(host.lib->masterInit(host.block, "VXA2"), 0);
    ASSERT_GE(a.lib->slaveInit(a.block, at(20), "127.0.0.20", 20), 0);
    ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.has(MPE_PLAYER_CONNECTED); }));
    host.lib->startGame();
    ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.has(MPE_PLAY_GAME) && host.meshed(2) && a.meshed(2); }));
    host.lib->setStateValue(102);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Node d(24, "_gH0pP000004");
        ASSERT_GE(d.lib->slaveInit(d.block, at(20), "127.0.0.20", 20), 0);
        EXPECT_TRUE(pumpUntil({&host, &a, &d}, [&] { return d.has(MPE_ERROR, 3); })) << attempt;
        // Time for anything that would follow an acceptance to arrive.
        pumpUntil({&host, &a, &d}, [] { return false; }, 200);
        EXPECT_TRUE(d.joined.empty()) << attempt;
        EXPECT_FALSE(d.lib->inPlay()) << attempt;
        EXPECT_EQ(host.present(), 2) << attempt;
        EXPECT_EQ(a.present(), 2) << attempt;
    }
    // The game goes on between the two who are in it.
    const uint8_t unit[] = {3, 1, 2, 3};
    ASSERT_EQ(host.lib->sendToPlayer(1, unit, 4), 4);
    ASSERT_TRUE(host.lib->flushPlayer(1));
    EXPECT_TRUE(pumpUntil({&host, &a}, [&] { return a.lib->peekByte(0) >= 0; }));
}

TEST_F(Handshake, AHelloMayNotTakeAnotherPlayersPlace) {
    Node host(20, "Friday"), a(21, "_gH0pP000001");
    ASSERT_GT(host.lib->masterInit(host.block, "VXA2"), 0);
    ASSERT_GE(a.lib->slaveInit(a.block, at(20), "127.0.0.20", 20), 0);
    ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.has(MPE_PLAYER_CONNECTED); }));

    // a stranger on 127.0.0.30 claims to be the host (index 0) to the joiner
    namespace n = plat::net;
    n::Handle s = n::open(n::Kind::Tcp);
    n::bind(s, {0, n::parseDotted("127.0.0.30")});
    ASSERT_EQ(n::connect(s, {n::hostToNet16(1791), n::parseDotted("127.0.0.21")}), 0);
    SessionHandshake::PlayerEntry e;
    e.index = 0;
    e.address = at(30);
    std::strcpy(e.name, "Friday");
    uint8_t f[NetFrameHeader::kMaxFrame];
    const int len = SessionHandshake::playerFrame(f, 34, e);
    n::send(s, f, len);
    n::setReceiveTimeout(s, 50);
    uint8_t back[16];
    int r = 1;
    pumpUntil({&host, &a}, [&] { r = n::receive(s, back, sizeof back); return r == 0 || (r < 0 && n::lastError() != 10035); }, 3000);
    EXPECT_LE(r, 0);  // closed without an acknowledge
    EXPECT_EQ(a.present(), 1);
    EXPECT_STREQ(a.lib->player(0)->name, "Friday");
    n::close(s);
    // the host is still the host: the game starts over the connection it had
    host.lib->startGame();
    EXPECT_TRUE(pumpUntil({&host, &a}, [&] { return a.has(MPE_PLAY_GAME) && a.meshed(2); }));
}

TEST_F(Handshake, ASecondSessionOfTheHostJoinsNormally) {
    Node host(20, "Friday");
    for (int round = 0; round < 2; ++round) {
        Node a(21, "_gH0pP000001");
        ASSERT_GT(host.lib->masterInit(host.block, "VXA2"), 0) << round;
        ASSERT_GE(a.lib->slaveInit(a.block, at(20), "127.0.0.20", 20), 0);
        ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.has(MPE_PLAYER_CONNECTED); })) << round;
        // the normal path: accepted, not in play, no start list until the host starts
        EXPECT_FALSE(a.lib->inPlay()) << round;
        EXPECT_TRUE(a.joined.empty()) << round;
        host.lib->startGame();
        ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.has(MPE_PLAY_GAME) && host.meshed(2); })) << round;
        host.lib->masterStop();
        EXPECT_FALSE(host.lib->inPlay());
    }
}

// Nodes on their own loopback addresses find a session by broadcast alone, and hear its closing.
TEST_F(Handshake, LoopbackNodesFindASessionByBroadcast) {
    Node host(20, "Friday"), s(21, "_gH0pP000001"), t(22, "_gH0pP000002");
    ASSERT_GT(host.lib->masterInit(host.block, "VXA2"), 0);
    ASSERT_TRUE(s.lib->startSearch(s.block));
    ASSERT_TRUE(t.lib->startSearch(t.block));
    ASSERT_TRUE(pumpUntil({&host, &s, &t}, [&] { return s.has(MPE_SESSION_FOUND, 0) && t.has(MPE_SESSION_FOUND, 0); }));
    EXPECT_EQ(s.events.back().name, "Friday");
    EXPECT_FALSE(host.has(MPE_SESSION_FOUND));
    host.lib->masterStop();
    ASSERT_TRUE(pumpUntil({&s, &t}, [&] { return s.has(MPE_SESSION_FOUND, 1) && t.has(MPE_SESSION_FOUND, 1); }));
    s.lib->stopSearch();
    t.lib->stopSearch();
}

TEST_F(Handshake, DiscoveryAnswersAQueryTarget) {
    Node host(20, "Friday"), s(21, "_gH0pP000001");
    ASSERT_GT(host.lib->masterInit(host.block, "VXA2"), 0);
    ASSERT_TRUE(s.lib->startSearch(s.block));
    s.lib->setQueryTarget(true, at(20));
    // Another program's session on this machine may answer the search as well: look for ours.
    auto found = [&] {
        for (const Event& e : s.events)
            if (e.event == MPE_SESSION_FOUND && e.name == "Friday") return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil({&host, &s}, found));
    // the host's own datagrams come back to nobody: it found nothing itself
    EXPECT_FALSE(host.has(MPE_SESSION_FOUND));
    // the closed notice goes by broadcast, which a socket bound to one address does not get;
    // the session is dropped by age instead
    host.lib->masterStop();
}
