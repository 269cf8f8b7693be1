// Datagrams as the discovery socket receives them, SAP packets as the IPX/SPX driver would
// read them, and texts as public session names and typed addresses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "CommTnet/TransportLibrary.h"
#include "platform/time.h"

namespace {
const uint8_t* g_data = nullptr;
size_t g_size = 0;
constexpr SockHandle kSocket = 200001;

// Serves the current fuzz input as one datagram on kSocket, cut to the caller's buffer, and passes
// other handles to the platform. Nothing is consumed, so a second read for the same input gets the
// same bytes again.
int fakeRecvFrom(SockHandle h, void* b, int c, int f, SockAddr* from) {
    if (h != kSocket) return SocketApi::platform().recvFrom(h, b, c, f, from);
    const size_t n = std::min(size_t(c), g_size);
    std::memcpy(b, g_data, n);
    if (from) *from = SockAddr{0x1107, 0x0A00007Fu};  // 127.0.0.10:1809
    return int(n);
}
// Handles from kSocket up report the whole length as sent and lower ones fail with -1, so no
// answer leaves through this hook.
int fakeSendTo(SockHandle h, const void*, int c, int, const SockAddr&) { return h >= kSocket ? c : -1; }

TransportLibrary& library() {
    static TransportLibrary* lib = [] {
        plat::time::useVirtualClock(true);
        auto* l = new TransportLibrary(std::make_unique<TcpIpDriver>(0x7F000062u));
        static MpFunctions fns;
        MpStartBlock block;
        std::strcpy(block.name, "Fuzz");
        block.protocol = MP_NET_TCP_PLAY;
        l->init(block, fns, [](int, int, const MpEventRecord*, const char*) {});
        // The hooks go in after init, which therefore runs without them; kSocket is just a number
        // and is registered by hand.
        theSocketApi().recvFrom = fakeRecvFrom;
        theSocketApi().sendTo = fakeSendTo;
        l->table().registerSocket(kSocket, 4, 1);
        return l;
    }();
    return *lib;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TransportLibrary& lib = library();
    g_data = data;
    g_size = size;
    lib.dispatch(SocketTable::kMessageSocket, uintptr_t(kSocket), plat::net::kEvRead);

    DiscoveryFrame f;
    NetAddress from;
    int cursor = -1;
    for (int i = 0; i < 64 && SapPacket::next(data, int(size), f, from, cursor); ++i) {
        std::string game, session;
        parseDiscoveryName(f.name, game, session);
    }
    // The input has no terminating zero, so it is copied into a string first; through c_str() the
    // parsers see it only up to its first zero byte.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string game, session;
    parseDiscoveryName(text.c_str(), game, session);
    NetAddress a;
    lib.parseAddressText(text.c_str(), a);
    SapPacket::parseAddressText(text.c_str(), a);
    return 0;
}
