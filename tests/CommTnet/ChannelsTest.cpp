#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include "platform/time.h"
#include "platform/log.h"

#include "CommTnet/PlayerChannelSet.h"
#include "kernel/BitPackBuffer.h"
#include "tests/CommTnet/TransportTestSupport.h"

using namespace transport_test;

namespace {
struct Unit {
    std::vector<uint8_t> bytes;
    int player;
};

struct Catch : ChannelListener {
    std::vector<Unit> units;
    std::vector<std::pair<std::vector<uint8_t>, int>> received;
    void receive(const uint8_t* b, int n, int sender) override { received.push_back({std::vector<uint8_t>(b, b + n), sender}); }
    static bool sink(void* c, const uint8_t* u, int n, int player) {
        static_cast<Catch*>(c)->units.push_back({std::vector<uint8_t>(u, u + n), player});
        return true;
    }
};

// A game message of n bytes: header (sender, no system flag, identifier 9), then filler.
std::vector<uint8_t> message(int n, int sender = 0) {
    std::vector<uint8_t> m(size_t(n), 0x5A);
    m[0] = uint8_t(sender | (9 << 6));
    m[1] = uint8_t(9 >> 2);
    return m;
}

std::vector<uint8_t> unitOf(const std::vector<std::vector<uint8_t>>& messages) {
    std::vector<uint8_t> u;
    for (const auto& m : messages) {
        u.push_back(uint8_t(m.size()));
        u.insert(u.end(), m.begin(), m.end());
    }
    return u;
}

struct Channels {
    VirtualClock clock;
    PlayerChannelSet set;
    Catch got;
    Channels(bool host, int local) {
        set.setUnitSink(Catch::sink, &got);
        set.setListener(&got);
        set.setHost(host);
        set.setInSession(true);
        set.setLocalPlayer(local);
        for (int p = 1; p <= 4; ++p)
            if (p != local) set.addPlayer(p);
    }
};

int64_t g_clock = 0;
std::vector<std::pair<uint32_t, int>> g_sets;
void clockSet(uint32_t ms, int sender) { g_sets.push_back({ms, sender}); }
int64_t clockGet() { return g_clock; }
}  // namespace

TEST(PlayerChannels, TheHostBatchesAClientSendsAtOnce) {
    Channels host(true, 1);
    const std::vector<uint8_t> m = message(100);
    for (int i = 0; i < 3; ++i) host.set.sendEncoded(m.data(), 100, 2, 1);
    ASSERT_EQ(host.got.units.size(), 1u);  // the first two, when the third would pass 250 bytes
    EXPECT_EQ(host.got.units[0].bytes.size(), 202u);
    EXPECT_EQ(host.got.units[0].player, 2);
    EXPECT_EQ(host.got.units[0].bytes[1] & 31, 1);  // stamped with the local player
    host.set.perFrame();
    EXPECT_EQ(host.got.units.size(), 1u);  // not due yet
    plat::time::advanceVirtualMs(200);
    host.set.perFrame();
    ASSERT_EQ(host.got.units.size(), 2u);
    EXPECT_EQ(host.got.units[1].bytes.size(), 101u);

    Channels client(false, 2);
    client.set.sendEncoded(m.data(), 100, 1, 1);
    ASSERT_EQ(client.got.units.size(), 1u);
    EXPECT_EQ(client.got.units[0].bytes.size(), 101u);
}

TEST(PlayerChannels, ReceivedUnitsAreCheckedAndQueued) {
    Channels c(false, 2);
    // one unit of a 128-byte message, a message claiming another sender, a short one
    const std::vector<uint8_t> u = unitOf({message(128, 3), message(10, 1), message(5, 3)});
    c.set.receiveUnit(2, u.data(), int(u.size()));  // transport index 2 is player 3
    EXPECT_EQ(c.set.droppedSpoofed(), 1);
    c.set.drain();
    ASSERT_EQ(c.got.received.size(), 2u);
    EXPECT_EQ(c.got.received[0].first.size(), 128u);
    EXPECT_EQ(c.got.received[0].second, 3);
    EXPECT_EQ(c.got.received[1].first.size(), 5u);

    // a length above 128 ends the unit there
    std::vector<uint8_t> bad = unitOf({message(6, 3)});
    bad.push_back(200);
    bad.insert(bad.end(), 200, 0);
    const std::vector<uint8_t> after = unitOf({message(6, 3)});
    bad.insert(bad.end(), after.begin(), after.end());
    c.got.received.clear();
    c.set.receiveUnit(2, bad.data(), int(bad.size()));
    c.set.drain();
    EXPECT_EQ(c.got.received.size(), 1u);

    // from a player whose channel is free: dropped at the drain
    const std::vector<uint8_t> stranger = unitOf({message(6, 9)});
    c.got.received.clear();
    c.set.receiveUnit(8, stranger.data(), int(stranger.size()));
    c.set.drain();
    EXPECT_TRUE(c.got.received.empty());
}

// Units full of messages claiming another sender, by the thousand: one line a second.
TEST(PlayerChannels, SpoofedSendersAreOneLogLineASecond) {
    Channels c(false, 2);
    std::vector<std::string> lines;
    plat::time::useVirtualClock(true);
    plat::log::setCapture([&](plat::log::Level, const std::string& t) { lines.push_back(t); });
    const std::vector<uint8_t> u = unitOf({message(10, 1)});
    for (int i = 0; i < 2000; ++i) c.set.receiveUnit(2, u.data(), int(u.size()));
    plat::log::setCapture({});
    plat::time::useVirtualClock(false);
    EXPECT_EQ(c.set.droppedSpoofed(), 2000);
    int said = 0;
    for (const std::string& l : lines) said += l.find("claiming player 1 from player 3") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST(PlayerChannels, TheQueueHolds1500) {
    Channels c(false, 2);
    for (int i = 0; i < 1501; ++i) {
        std::vector<uint8_t> m = message(4, 1);
        m[2] = uint8_t(i), m[3] = uint8_t(i >> 8);
        const std::vector<uint8_t> u = unitOf({m});
        c.set.receiveUnit(0, u.data(), int(u.size()));
    }
    EXPECT_EQ(c.set.queued(), 1500);
    c.set.drain();
    ASSERT_EQ(c.got.received.size(), 1500u);
    for (int i = 0; i < 1500; i += 499) EXPECT_EQ(c.got.received[size_t(i)].first[2] | c.got.received[size_t(i)].first[3] << 8, i);
}

TEST(PlayerChannels, ProbesAndClockSyncAcrossTwoChannelSets) {
    // the host and a client, their units handed across by hand
    Channels host(true, 1), client(false, 2);
    host.set.setClockCallbacks(clockSet, clockGet);
    client.set.setClockCallbacks(clockSet, clockGet);
    auto carry = [](Channels& from, Channels& to, int fromIndex, uint32_t delay) {
        plat::time::advanceVirtualMs(delay);
        for (const Unit& u : from.got.units) to.set.receiveUnit(fromIndex, u.bytes.data(), int(u.bytes.size()));
        from.got.units.clear();
        to.set.drain();
    };
    // the client probes the host: 40 ms each way, then 60
    plat::time::advanceVirtualMs(10001);
    client.set.perFrame();
    ASSERT_EQ(client.got.units.size(), 1u);
    carry(client, host, 1, 40);
    carry(host, client, 0, 40);
    EXPECT_EQ(client.set.channel(1).link.delayMs, 40u);
    plat::time::advanceVirtualMs(10001);
    client.set.perFrame();
    carry(client, host, 1, 60);
    carry(host, client, 0, 60);
    EXPECT_EQ(client.set.channel(1).link.delayMs, 54u);

    // the master's clock runs 5 s ahead of what the client will be set to
    g_sets.clear();
    g_clock = 100000;
    host.set.requestClockSync(int32_t(g_clock), 2);
    EXPECT_TRUE(host.set.syncInProgress());
    carry(host, client, 0, 30);
    ASSERT_EQ(g_sets.size(), 1u);
    EXPECT_EQ(g_sets[0].first, 100000u);  // the master's time plus its delay estimate, unknown yet
    EXPECT_EQ(g_sets[0].second, 1);
    g_clock += 5030;  // far off: the master sets again
    carry(client, host, 1, 30);
    EXPECT_TRUE(host.set.syncInProgress());
    carry(host, client, 0, 30);
    EXPECT_EQ(g_sets.size(), 2u);
    g_clock = int64_t(g_sets.back().first) & 0x7FFFFFFF;  // the answer echoes the master's clock
    carry(client, host, 1, 0);
    EXPECT_FALSE(host.set.syncInProgress());
}
