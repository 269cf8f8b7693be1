/*
 * Checks how game bytes and handshake frames cross a stream socket: cut into frames on the way
 * out, held in a ring when the socket takes less than offered, and handed on at the far side only
 * once whole. Most tests give one end of a socket pair to the code and use raw bytes at the other,
 * so frames can be split at chosen points. The remaining ones cover the slot table and the
 * start-up version check. Time-outs of a second run on a virtual clock.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CommTnet/NetFrameHeader.h"
#include "CommTnet/PlayerConnection.h"
#include "CommTnet/SocketTable.h"
#include "CommTnet/TransportLibrary.h"
#include "tests/CommTnet/TransportTestSupport.h"

using namespace transport_test;

namespace {
// The registered end of the pair belongs to the PlayerConnection; the test plays the peer through
// pair.read and pair.write.
struct Connection {
    SocketPair pair;
    SocketTable table;
    PlayerConnection p;
    Connection() {
        p.socket = pair.ours;
        p.inUse = true;
        table.registerSocket(pair.ours, 5, 2);
    }
    // Reads the four header bytes first, because the length in them says how much follows. That
    // length counts the header too, hence the - 4. An empty result means no full header came.
    std::vector<uint8_t> frame() {
        std::vector<uint8_t> h = pair.read(4);
        if (h.size() < 4) return {};
        const NetFrameHeader hd = NetFrameHeader::read(h.data());
        std::vector<uint8_t> rest = pair.read(hd.length - 4);
        h.insert(h.end(), rest.begin(), rest.end());
        return h;
    }
};

// The length field covers header and payload: 300 bytes of fill give a 304-byte frame. The header
// is written last, over the first four fill bytes.
std::vector<uint8_t> dataFrame(int n, uint8_t fill) {
    std::vector<uint8_t> f(size_t(4 + n), fill);
    NetFrameHeader{5, uint16_t(4 + n)}.write(f.data());
    return f;
}

// Reads what arrived until frames are queued, or a few tries pass.
int receiveFrames(PlayerConnection& p, SocketTable& t) {
    int total = 0;
    for (int i = 0; i < 50; ++i) {
        const int r = p.receiveInto(t);
        // A failure is passed on at once and must not be added to the count.
        if (r < 0) return r;
        total += r;
        if (total) break;
        plat::time::sleepMs(2);
    }
    return total;
}
}  // namespace

TEST(PlayerConnection, GameBytesLeaveAsDataFrames) {
    Connection c;
    std::vector<uint8_t> unit(300, 7);
    EXPECT_EQ(c.p.sendData(unit.data(), 300, c.table), 300);
    EXPECT_TRUE(c.p.flushData(c.table));
    std::vector<uint8_t> f = c.frame();
    ASSERT_EQ(f.size(), 304u);
    EXPECT_EQ(NetFrameHeader::read(f.data()).type, 5);
    EXPECT_EQ(f[303], 7);

    std::vector<uint8_t> big(1500);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i);
    EXPECT_EQ(c.p.sendData(big.data(), 1500, c.table), 1500);
    // 1500 bytes make one full payload of 1024, which leaves the buffer at once, and 476 bytes
    // that stay until the flush; with headers that is 1028 and 480 on the wire.
    EXPECT_EQ(c.p.bufferedData(), 476);
    EXPECT_TRUE(c.p.flushData(c.table));
    std::vector<uint8_t> a = c.frame(), b = c.frame();
    ASSERT_EQ(a.size(), 1028u);
    ASSERT_EQ(b.size(), 480u);
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(b[4], uint8_t(1024));
}

TEST(PlayerConnection, ShortSendsKeepTheOrder) {
    Faults faults;
    Faults::sendLimit = 100;
    Connection c;
    const std::vector<uint8_t> one = dataFrame(300, 1), two = dataFrame(50, 2);
    ASSERT_TRUE(c.p.sendFrame(one.data(), int(one.size()), c.table));
    // 100 of the 304 bytes went out, so 204 wait in the ring. The second frame adds all its 54
    // bytes, giving 258, because sending any of them now would put them in the middle of the first
    // frame.
    EXPECT_EQ(c.p.pendingSend(), 204);
    ASSERT_TRUE(c.p.sendFrame(two.data(), int(two.size()), c.table));  // queued behind, not sent ahead
    EXPECT_EQ(c.p.pendingSend(), 258);
    Faults::sendLimit = 0;
    ASSERT_TRUE(c.p.flushSendRing(c.table));
    EXPECT_EQ(c.p.pendingSend(), 0);
    EXPECT_EQ(c.frame(), one);
    EXPECT_EQ(c.frame(), two);
}

TEST(PlayerConnection, AFullRingWaitsASecondThenCloses) {
    VirtualClock clock;
    Faults faults;
    Connection c;
    Faults::sendBlocks = true;
    const std::vector<uint8_t> f = dataFrame(1000, 3);
    int accepted = 0;
    // Each frame takes 1004 bytes and the loop stops before one that would not fit, so no send in
    // it has to wait for room. Ten frames take 10040 bytes.
    while (c.p.pendingSend() + int(f.size()) <= PlayerConnection::kRing) {
        ASSERT_TRUE(c.p.sendFrame(f.data(), int(f.size()), c.table));
        ++accepted;
    }
    EXPECT_EQ(accepted, 10);
    const uint32_t start = plat::time::tickMs();
    // The eleventh finds no room: the call waits out a second of virtual time, fails, and leaves
    // the close recorded as deferred.
    EXPECT_FALSE(c.p.sendFrame(f.data(), int(f.size()), c.table));
    EXPECT_GE(plat::time::tickMs() - start, 1000u);
    EXPECT_EQ(c.table.deferredCount(), 1);
}

TEST(PlayerConnection, FramesAreQueuedWhenWhole) {
    Connection c;
    const std::vector<uint8_t> f = dataFrame(200, 9);
    // 120 bytes are the header and 116 of the 200 payload bytes, so no frame may be reported yet.
    c.pair.write(f.data(), 120);
    EXPECT_EQ(receiveFrames(c.p, c.table), 0);
    EXPECT_EQ(c.p.queuedFrames(), 0);
    c.pair.write(f.data() + 120, int(f.size()) - 120);
    EXPECT_EQ(receiveFrames(c.p, c.table), 1);
    uint8_t out[300];
    EXPECT_EQ(c.p.readData(out, 201, true, nullptr), 0);  // fewer than asked: nothing taken
    EXPECT_EQ(c.p.unreadData(), 200);
    EXPECT_EQ(c.p.peekByte(nullptr), 9);
    EXPECT_EQ(c.p.readData(out, 300, false, nullptr), 200);
    EXPECT_EQ(c.p.peekByte(nullptr), -1);
    EXPECT_FALSE(c.p.holdsInput());
}

TEST(PlayerConnection, TextFramesBetweenDataReachTheSink) {
    Connection c;
    std::vector<uint8_t> stream = dataFrame(3, 1);
    uint8_t t[64];
    const int n = SessionHandshake::text(t, 22, "hello");
    stream.insert(stream.end(), t, t + n);
    const std::vector<uint8_t> more = dataFrame(2, 0xFF);
    stream.insert(stream.end(), more.begin(), more.end());
    c.pair.write(stream.data(), int(stream.size()));
    int frames = 0;
    for (int i = 0; i < 50 && frames < 3; ++i) {
        frames += std::max(0, c.p.receiveInto(c.table));
        plat::time::sleepMs(2);
    }
    ASSERT_EQ(frames, 3);
    std::vector<std::string> texts;
    auto sink = [&](const uint8_t* f, int len) {
        std::string s;
        if (SessionHandshake::readText(f, len, s)) texts.push_back(s);
    };
    uint8_t out[16];
    // One read crosses all three frames: 3 bytes and 2 bytes land side by side in out, and the
    // text between them goes to the sink without leaving a gap.
    EXPECT_EQ(c.p.readData(out, 16, false, sink), 5);
    EXPECT_EQ(out[4], 0xFF);
    EXPECT_EQ(texts, std::vector<std::string>{"hello"});
}

TEST(PlayerConnection, FrameLengthsOutsideTheLimitsClose) {
    // 0 and 3 are shorter than the header itself, 1029 is one more than a full data frame of 1024
    // + 4, and 65535 is the most the field can hold.
    for (int length : {0, 3, 1029, 65535}) {
        Connection c;
        uint8_t h[4];
        NetFrameHeader{5, uint16_t(length)}.write(h);
        c.pair.write(h, 4);
        EXPECT_EQ(receiveFrames(c.p, c.table), -1) << length;
    }
}

TEST(PktSockRead, APartialFrameWaitsForItsTail) {
    SocketPair pair;
    TransportLibrary lib;
    ASSERT_TRUE(lib.table().registerSocket(pair.ours, 2, 2));
    SocketSlot& slot = *lib.table().findSlot(pair.ours);
    uint8_t f[NetFrameHeader::kMaxFrame], out[NetFrameHeader::kMaxFrame];
    SessionHandshake::PlayerEntry e;
    e.index = 2;
    std::strcpy(e.name, "_gH0pP123456");
    const int n = SessionHandshake::playerFrame(f, 34, e);
    // readFrame answers 2 while a frame is incomplete, 1 once it is whole in out, and 0 when the
    // read has failed.
    EXPECT_EQ(lib.readFrame(slot, out), 2);  // nothing waiting
    pair.write(f, 2);
    plat::time::sleepMs(20);
    EXPECT_EQ(lib.readFrame(slot, out), 2);  // half a header
    pair.write(f + 2, 40);
    plat::time::sleepMs(20);
    EXPECT_EQ(lib.readFrame(slot, out), 2);
    pair.write(f + 42, n - 42);
    plat::time::sleepMs(20);
    ASSERT_EQ(lib.readFrame(slot, out), 1);
    EXPECT_EQ(std::memcmp(out, f, size_t(n)), 0);

    // a tail that never comes fails the read after a second
    {
        VirtualClock clock;
        pair.write(f, 10);
        plat::time::sleepMs(20);
        EXPECT_EQ(lib.readFrame(slot, out), 2);
        plat::time::advanceVirtualMs(1001);
        EXPECT_EQ(lib.readFrame(slot, out), 0);
    }
    lib.table().slot(0).socket = -1;  // the pair closes it
}

TEST(SocketTable, SixtyFourSlotsAndTheLowestFreeOneIsReused) {
    VirtualClock clock;  // the 200 ms before each close
    SocketTable t;
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(t.registerSocket(10000 + i, 1, 4));
    EXPECT_FALSE(t.registerSocket(20000, 1, 4));
    EXPECT_EQ(t.inUse(), 64);
    t.closeSocket(10005);
    t.closeSocket(10002);
    EXPECT_EQ(t.inUse(), 62);
    ASSERT_TRUE(t.registerSocket(20001, 1, 4));
    // Slot 5 was freed before slot 2, yet slot 2 is taken: the lowest index wins, not the one free
    // the longest.
    EXPECT_EQ(t.slot(2).socket, 20001);
    EXPECT_NE(t.findSlot(10003), nullptr);
    EXPECT_EQ(t.findSlot(10002), nullptr);
    // reads held on listening and quiet sockets leave their masks
    EXPECT_EQ(SocketTable::maskFor(3, true), SocketTable::maskFor(3, false));
    EXPECT_EQ(SocketTable::maskFor(4, true), 0);
    EXPECT_EQ(SocketTable::maskFor(2, true), 50);
    EXPECT_EQ(SocketTable::maskFor(1, false), 35);
    // a deferred close is recorded once
    t.deferClose(10007);
    t.deferClose(10007);
    EXPECT_EQ(t.deferredCount(), 1);
    t.runDeferredCloses();
    EXPECT_EQ(t.findSlot(10007), nullptr);
    EXPECT_EQ(t.deferredCount(), 0);
    // The handles are made-up numbers, so the slots are emptied before the table is destroyed.
    for (int i = 0; i < t.highWater(); ++i) t.slot(i).socket = -1, t.slot(i).inUse = false;
}

TEST(SocketApi, AnOldVersionFailsTheStart) {
    Faults faults;
    stopSocketApi();
    theSocketApi().startup = [](uint16_t, uint16_t* found) {
        *found = 0x0001;  // 1.0
        return 0;
    };
    std::string text;
    EXPECT_FALSE(startSocketApi(text));
    EXPECT_EQ(text, "Needed Windows Sockets version 1.1 \nFound wsock32.dll with version 1.0 \n");
    // The platform's startup is put back and run, so the API is started again when the test ends.
    theSocketApi().startup = SocketApi::platform().startup;
    EXPECT_TRUE(startSocketApi(text));
}
