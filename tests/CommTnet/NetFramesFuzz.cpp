// Bytes as a peer's stream: into the handshake reader and handlers (host, joining node,
// session information) and into a player connection's data ring. Byte 0 picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "CommTnet/PlayerConnection.h"
#include "CommTnet/TransportLibrary.h"
#include "platform/time.h"

namespace {
const uint8_t* g_data = nullptr;
size_t g_left = 0;
constexpr SockHandle kPeer = 200000;

// Plays the peer's stream on kPeer from what is left of the input. Once that is used up it reports
// would-block, not 0, so the reader sees a quiet peer and not a closed one.
int fakeRecv(SockHandle h, void* b, int c, int) {
    if (h != kPeer) return SocketApi::platform().recv(h, b, c, 0);
    if (g_left == 0) {
        plat::net::setLastError(plat::net::kWouldBlock);
        return -1;
    }
    // the stream comes in pieces of at most 37 bytes, so frames are cut
    const size_t n = std::min({size_t(c), g_left, size_t(37)});
    std::memcpy(b, g_data, n);
    g_data += n;
    g_left -= n;
    return int(n);
}
// Handles from kPeer up are made up, so sends, closes and options on them report success and do
// not reach the platform.
int fakeSend(SockHandle h, const void* d, int c, int f) { return h >= kPeer ? c : SocketApi::platform().send(h, d, c, f); }
int fakeClose(SockHandle h) { return h >= kPeer ? 0 : SocketApi::platform().close(h); }
int fakeOption(SockHandle h, int l, int n, const void* v, int s) { return h >= kPeer ? 0 : SocketApi::platform().setOption(h, l, n, v, s); }

TransportLibrary& library() {
    static TransportLibrary* lib = [] {
        plat::time::useVirtualClock(true);
        auto* l = new TransportLibrary(std::make_unique<TcpIpDriver>(0x7F000063u));
        static MpFunctions fns;
        MpStartBlock block;
        std::strcpy(block.name, "Fuzz");
        block.protocol = MP_NET_TCP_PLAY;
        l->init(block, fns, [](int, int, const MpEventRecord*, const char*) {});
        SocketApi& api = theSocketApi();
        // Installed after init, which therefore runs without these hooks.
        api.recv = fakeRecv;
        api.send = fakeSend;
        api.close = fakeClose;
        api.setOption = fakeOption;
        return l;
    }();
    return *lib;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TransportLibrary& lib = library();
    const int pick = data[0] % 4;
    g_data = data + 1;
    g_left = size - 1;
    if (pick == 3) {
        PlayerConnection p;
        SocketTable table;
        p.socket = kPeer;
        p.inUse = true;
        table.registerSocket(kPeer, 5, 2);
        uint8_t out[512];
        for (int i = 0; i < 64 && g_left > 0; ++i) {
            if (p.receiveInto(table) < 0) break;
            p.peekByte(nullptr);
            // Byte 0 also sets how this branch reads: 131 picks it (131 % 4 is 3), asks for 132
            // bytes at a time and, through its top bit, has readData take nothing while fewer are
            // there.
            p.readData(out, int(data[0] % 200) + 1, (data[0] & 0x80) != 0, [](const uint8_t*, int) {});
        }
        // Marks the slot free before the table is destroyed, as its handle is no real socket.
        table.slot(0).inUse = false;
        return 0;
    }
    // 1 host, 2 joining node, 3 session information
    if (!lib.table().registerSocket(kPeer, pick + 1, 1)) return 0;
    lib.table().findSlot(kPeer)->far = NetAddress::ipv4(0x7F000064u);
    // Stops early when handling the bytes has closed the peer and its slot is gone; the cap of 256
    // ends the loop even if rounds consume nothing.
    for (int i = 0; i < 256 && g_left > 0 && lib.table().findSlot(kPeer); ++i)
        lib.dispatch(SocketTable::kMessageSocket, uintptr_t(kPeer), plat::net::kEvRead);
    lib.slaveStop();  // every socket and player gone again
    return 0;
}
