/*
 * Checks address, naming, error text, delayed close and packet code on literal values and on
 * packets built in local buffers. Where a builder and a reader exist for the same format, the
 * output of one is fed to the other, and then single fields are damaged to see the reader refuse
 * them. The tests don't depend on each other; the one on lingering sockets replaces entries of the
 * shared socket table and has to put them back.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommTnet/NetFrameHeader.h"
#include "CommTnet/SessionHandshake.h"
#include "CommTnet/SocketTable.h"
#include "CommTnet/TransportDriver.h"
#include "platform/time.h"

namespace {
uint32_t ip(int a, int b, int c, int d) { return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d); }
}  // namespace

TEST(TcpIpDriver, BroadcastFollowsTheFirstOctet) {
    // A first octet of 192 keeps three octets of the own address, 150 keeps two, and 127 and 230
    // keep one. 10 keeps none and gives the all-ones broadcast, not 10.255.255.255.
    const struct { uint32_t own, broadcast; } cases[] = {
        {ip(192, 168, 1, 7), ip(192, 168, 1, 255)},
        {ip(150, 10, 3, 4), ip(150, 10, 255, 255)},
        {ip(10, 1, 2, 3), ip(255, 255, 255, 255)},
        {ip(230, 1, 2, 3), ip(230, 255, 255, 255)},
        {ip(127, 0, 0, 2), ip(127, 255, 255, 255)},
    };
    for (const auto& c : cases) EXPECT_EQ(TcpIpDriver::broadcastFor(c.own), c.broadcast) << std::hex << c.own;
}

TEST(TcpIpDriver, TypedAddresses) {
    TcpIpDriver d(ip(127, 0, 0, 2));
    // A text must have exactly four numbers: a missing number, a trailing dot or a fifth part is
    // refused.
    const struct { const char* text; bool ok; uint32_t value; } cases[] = {
        {"10.0.0.300", true, ip(10, 0, 0, 44)},  // each number modulo 256, as peers have always read it
        {"192.168.1.7", true, ip(192, 168, 1, 7)},
        {"10.0.0.", false, 0},
        {"10.0.0", false, 0},
        {"", false, 0},
        {"a.b.c.d", false, 0},
        {"1.2.3.4.5", false, 0},
    };
    for (const auto& c : cases) {
        NetAddress a;
        EXPECT_EQ(d.parseAddressText(c.text, a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.kind, 1);
            EXPECT_EQ(a.ip, c.value) << c.text;
            // The typed text carries no port, so the port is left at 0.
            EXPECT_EQ(a.port, 0);
        }
    }
    std::string text;
    EXPECT_TRUE(d.addressText(NetAddress::ipv4(ip(10, 0, 0, 44)), text));
    EXPECT_EQ(text, "10.0.0.44");
}

TEST(TcpIpDriver, PublicSessionNames) {
    EXPECT_EQ(discoveryName("VXA2", "Friday:Night"), "VXGAME.VXA2.Friday:Night.");
    // A session name is cut to 30 characters, in the buffer form too, which also fits its room.
    EXPECT_EQ(discoveryName("VXA2", "abcdefghijklmnopqrstuvwxyz0123456789"), "VXGAME.VXA2.abcdefghijklmnopqrstuvwxyz0123.");
    char small[16];
    discoveryName(small, sizeof small, "VXA2", "Friday");
    // The 16 bytes include the closing zero. "VXGAME.VXA2." takes 12 of the other 15, which leaves
    // room for three letters of the session and none for the final dot.
    EXPECT_STREQ(small, "VXGAME.VXA2.Fri");
    std::string game, session;
    ASSERT_TRUE(parseDiscoveryName("VXGAME.VXA2.Friday:Night.", game, session));
    EXPECT_EQ(game, "VXA2");
    EXPECT_EQ(session, "Friday:Night");
    // The final dot is optional when reading, but the one between game and session is required, as
    // NODOT shows below.
    EXPECT_TRUE(parseDiscoveryName("VXGAME.XYZ.Open", game, session));
    EXPECT_EQ(session, "Open");
    EXPECT_FALSE(parseDiscoveryName("VXGAMEX.VXA2.A.", game, session));
    EXPECT_FALSE(parseDiscoveryName("VXGAME.NODOT", game, session));
    ASSERT_TRUE(parseDiscoveryName(("VXGAME.VXA2." + std::string(40, 'n')).c_str(), game, session));
    // The reader has its own limit of 29 characters, separate from the 30 of the builder.
    EXPECT_EQ(session.size(), 29u);
}

TEST(SocketTable, ErrorTextsAndTimerPeriods) {
    EXPECT_EQ(socketErrorText(10091), "WSASYSNOTREADY");
    // 10088 and 10000 have no text and come back as the bare number, while 20000 gets the phrase
    // for an unknown error.
    EXPECT_EQ(socketErrorText(10088), "10088");
    EXPECT_EQ(socketErrorText(10000), "10000");
    EXPECT_EQ(socketErrorText(20000), "Unknown socket error number 20000");
    EXPECT_EQ(socketErrorText(10061), "The attempt to connect was forcefully rejected. (WSAECONNREFUSED)");
    // The second number selects the form: 1 gives the place and the error name, 3 adds file, line
    // and error number. 9 is not a known level, which replaces the prefix but still reports the
    // error. A null place prints as nothing.
    EXPECT_STREQ(formatSocketError(10054, "recv", 1, "CommTnet/net", 1), "Error: recv: WSAECONNRESET");
    EXPECT_STREQ(formatSocketError(10054, nullptr, 3, "CommTnet/net", 12), "Internal Error: CommTnet/net:12 : : (10054)WSAECONNRESET");
    EXPECT_STREQ(formatSocketError(10054, "x", 9, "", 0), "Bad Error Severity level: x: WSAECONNRESET");
    const struct { int asked, period; } periods[] = {{100, 100}, {108, 107}, {162, 161}, {200, 200}};
    for (const auto& p : periods) EXPECT_EQ(SocketTable::timerPeriod(p.asked), p.period) << p.asked;
}

namespace {
// The replacement entries are lambdas without captures, so they can only report through variables
// at namespace scope.
std::vector<int> closedHandles;
int hardOptions = 0;
}  // namespace

// A closed connection's last bytes get their time without stalling the pumping thread: the
// handle stays open until a poll after the linger, hard-closed then, or at the table's end.
TEST(SocketTable, ClosedSocketsLingerWithoutHoldingUpTheCaller) {
    SocketApi& api = theSocketApi();
    const SocketApi saved = api;
    closedHandles.clear();
    hardOptions = 0;
    api.close = [](SockHandle s) { closedHandles.push_back(int(s)); return 0; };
    api.setOption = [](SockHandle, int, int name, const void*, int) { hardOptions += name == sockc::kSoLinger; return 0; };
    {
        SocketTable table;
        ASSERT_TRUE(table.registerSocket(9001, 1, 2));
        ASSERT_TRUE(table.registerSocket(9002, 1, 2));
        table.findSlot(9001)->kind = 1;
        table.findSlot(9002)->kind = 2;
        table.closeSocket(9001);
        // The slot is given up at once although the handle is still open; from here only the
        // lingering list knows it.
        EXPECT_EQ(table.findSlot(9001), nullptr);
        EXPECT_TRUE(closedHandles.empty());
        EXPECT_EQ(table.lingeringCount(), 1);
        table.closeLingering(plat::time::tickMs());
        EXPECT_TRUE(closedHandles.empty());
        // The time is an argument, so the test passes a later one and does not have to sleep.
        table.closeLingering(plat::time::tickMs() + SocketTable::kLingerMs);
        EXPECT_EQ(closedHandles, std::vector<int>{9001});
        EXPECT_EQ(hardOptions, 1);
        table.closeSocket(9002);
        // 9002 is still lingering here. The end of the block destroys the table, which closes it
        // without waiting for its time.
        EXPECT_EQ(closedHandles.size(), 1u);
    }
    EXPECT_EQ(closedHandles, (std::vector<int>{9001, 9002}));
    EXPECT_EQ(hardOptions, 2);
    // Restored only after the table is gone, because its destructor still closes 9002 through the
    // replaced entries.
    api = saved;
}

TEST(SapPacket, ResponsesBecomeDiscoveryFrames) {
    // three entries, the second of another server type
    uint8_t packet[2 + 3 * 64] = {};
    packet[1] = 2;
    const char* names[3] = {"VXGAME.VXA2.One.", "OTHER", "VXGAME.VXA2.Two."};
    const int hops[3] = {1, 1, 16};
    for (int i = 0; i < 3; ++i) {
        // After the two leading bytes each entry takes 64: type at 0, name at 2, node at 54, port
        // at 60 and hops at 62, with the high byte first.
        uint8_t* e = packet + 2 + 64 * i;
        const uint16_t type = i == 1 ? 0x0123 : SapPacket::kServerType;
        e[0] = uint8_t(type >> 8), e[1] = uint8_t(type);
        std::strcpy(reinterpret_cast<char*>(e + 2), names[i]);
        // Numbers the entries 1 to 3, so that the checks below can tell which entry an address
        // came from.
        e[54 + 5] = uint8_t(i + 1);  // node
        e[60] = 0x87, e[61] = 0xEC;
        e[63] = uint8_t(hops[i]);
    }
    DiscoveryFrame f;
    NetAddress from;
    // -1 starts a packet. The cursor keeps the position between calls, so it has to be set back
    // before another packet is read.
    int cursor = -1;
    ASSERT_TRUE(SapPacket::next(packet, sizeof packet, f, from, cursor));
    EXPECT_EQ(f.type, 20);
    EXPECT_EQ(f.length, 66);
    EXPECT_STREQ(f.name, "VXGAME.VXA2.One.");
    EXPECT_EQ(from.node[5], 1);
    // Passes over the entry of the other type and returns the third, hence node 3.
    ASSERT_TRUE(SapPacket::next(packet, sizeof packet, f, from, cursor));
    EXPECT_EQ(f.type, 24);  // hops 16: the session closed
    EXPECT_STREQ(f.name, "VXGAME.VXA2.Two.");
    EXPECT_EQ(from.node[5], 3);
    EXPECT_EQ(from.port, 0x87EC);
    EXPECT_FALSE(SapPacket::next(packet, sizeof packet, f, from, cursor));

    uint8_t q[4];
    ASSERT_EQ(SapPacket::buildQuery(q), 4);
    cursor = -1;
    // A query has no entries but still yields one frame, of type 2, before the reader reports the
    // end.
    ASSERT_TRUE(SapPacket::next(q, 4, f, from, cursor));
    EXPECT_EQ(f.type, 2);
    EXPECT_FALSE(SapPacket::next(q, 4, f, from, cursor));

    // a response we build reads back
    uint8_t r[66];
    const uint8_t net[4] = {0, 0, 0, 1}, node[6] = {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56};
    SapPacket::buildResponse(r, "VXGAME.VXA2.Three.", net, node, true);
    cursor = -1;
    ASSERT_TRUE(SapPacket::next(r, 66, f, from, cursor));
    EXPECT_EQ(f.type, 24);
    // Eight hex digits of network, then twelve of node. Parsing takes lower case too, but refuses
    // the 19 digits tried below.
    EXPECT_EQ(SapPacket::addressText(from), "0000000100A024123456");
    NetAddress parsed;
    ASSERT_TRUE(SapPacket::parseAddressText("0000000100a024123456", parsed));
    EXPECT_TRUE(parsed.sameAs(from));
    EXPECT_FALSE(SapPacket::parseAddressText("0000000100A02412345", parsed));
}

TEST(IpxSpxDriver, IsNeverUsable) {
    IpxSpxDriver d;
    EXPECT_FALSE(d.runStart());
    std::string text;
    EXPECT_EQ(d.listen(text), -1);
}

TEST(NetAddress, ComparesKindAndAddressOnly) {
    NetAddress a = NetAddress::ipv4(ip(127, 0, 0, 2), 1791), b = NetAddress::ipv4(ip(127, 0, 0, 2), 0);
    EXPECT_TRUE(a.sameAs(b));
    b.ip = ip(127, 0, 0, 3);
    EXPECT_FALSE(a.sameAs(b));
    NetAddress none;
    // An address without a kind does not even equal itself, so two unset addresses never match.
    EXPECT_FALSE(none.sameAs(none));
    uint8_t bytes[14];
    a.write(bytes);
    const NetAddress back = NetAddress::read(bytes);
    EXPECT_EQ(back.kind, 1);
    // The port survives the byte form, although sameAs ignores it.
    EXPECT_EQ(back.port, 1791);
    EXPECT_EQ(back.ip, a.ip);
}

TEST(SessionHandshake, ReadersRefuseWhatDoesNotFit) {
    namespace hs = SessionHandshake;
    uint8_t f[NetFrameHeader::kMaxFrame];
    hs::PlayerList list;
    list.count = 2;
    list.hostIndex = 0;
    std::strcpy(list.entries[0].name, "Friday");
    std::strcpy(list.entries[1].name, "_gH0pP000001");
    const int n = hs::playerList(f, 35, list);
    // Eight bytes come before the entries, with the count at 4 and the host index at 6. Two
    // entries of 48 bytes make 104.
    EXPECT_EQ(n, 8 + 48 * 2);
    hs::PlayerList back;
    ASSERT_TRUE(hs::readPlayerList(f, n, back));
    EXPECT_STREQ(back.entries[1].name, "_gH0pP000001");

    // a count that disagrees with the length, too many players, a host index out of range
    uint8_t bad[NetFrameHeader::kMaxFrame];
    std::memcpy(bad, f, size_t(n));
    // Three players would need 8 + 48 * 3 = 152 bytes, but the frame still has 104.
    le::put16(bad + 4, 3);
    EXPECT_FALSE(hs::readPlayerList(bad, n, back));
    // Starts again from the good frame, so that only the host index is wrong this time.
    std::memcpy(bad, f, size_t(n));
    le::put16(bad + 6, 16);
    EXPECT_FALSE(hs::readPlayerList(bad, n, back));
    std::memset(bad, 0, sizeof bad);
    // Here the length, 824, agrees with the count of 17, so only the limit on players can cause
    // the refusal.
    NetFrameHeader{35, uint16_t(8 + 48 * 17)}.write(bad);
    le::put16(bad + 4, 17);
    EXPECT_FALSE(hs::readPlayerList(bad, 8 + 48 * 17, back));

    // names that fill their fields end inside them
    hs::PlayerEntry e;
    e.index = 3;
    const int m = hs::playerFrame(f, 34, e);
    // Fills the name field with 30 characters and no zero. The reader has to end the name itself,
    // which leaves 29.
    std::memset(f + 28, 'x', 30);
    hs::PlayerEntry r;
    ASSERT_TRUE(hs::readPlayerFrame(f, m, r));
    EXPECT_EQ(std::strlen(r.name), 29u);
    le::put16(f + 8, 16);
    EXPECT_FALSE(hs::readPlayerFrame(f, m, r));

    hs::JoinAccepted a;
    a.hostIndex = 20;
    // The builder writes the host index of 20 without checking it; the range is enforced on
    // reading.
    const int k = hs::joinAccepted(f, a);
    EXPECT_EQ(k, 74);
    EXPECT_FALSE(hs::readJoinAccepted(f, k, a));
}
