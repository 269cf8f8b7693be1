/*
 * Opens the sockets and builds, sends and reads the frames by which sessions are found and joined,
 * over TCP/IP in full and over IPX/SPX as packet code plus stubs that fail. For TCP/IP, start()
 * fills the own address list, openDiscovery() stores the settings and binds the datagram socket,
 * and listen() and connect() add the streams. They share _bind, _port and _broadcast, kept in host
 * order and swapped when a socket address is built. Where a loopback address is to be picked, the
 * first bind to the game's port settles _bind, and later sockets reuse it. Opened sockets are
 * handed to the caller, who must close them.
 */
#include "CommTnet/TransportDriver.h"

#include <cstdio>
#include <cstring>

#include "CommTnet/NetFrameHeader.h"
#include "CommTnet/SocketTable.h"
#include "platform/log.h"

namespace {
// WinSock's number for an operation that was started but cannot finish at once; connect() takes it
// as success.
constexpr int kWouldBlock = 10035;
// The API's error entry may be empty; the answer is then 0.
int lastError() {
    SocketApi& api = theSocketApi();
    return api.getLastError ? api.getLastError() : 0;
}
uint32_t bswap(uint32_t v) { return __builtin_bswap32(v); }
}  // namespace

// A cursor of -1 marks an unread packet. The first call sets it to 0, so a second call on the same
// packet answers false and ends the caller's loop. The sender's address is left as the caller had
// it.
bool TransportDriver::parseDiscovery(const uint8_t* packet, int length, DiscoveryFrame& frame, NetAddress&, int& cursor) {
    // TCP/IP datagrams are discovery frames already: one per packet.
    if (cursor != -1 || length < 4) return false;
    cursor = 0;
    frame = DiscoveryFrame{};
    frame.type = le::u16(packet);
    frame.length = le::u16(packet + 2);
    // The name needs 4 + 48 = 52 bytes; a shorter packet still counts, with an empty name. The
    // frame's 49th name byte stays zero from the reset, so the name is terminated even if all 48
    // are used.
    if (length >= 52) std::memcpy(frame.name, packet + 4, 48);
    return true;
}

std::string discoveryName(const char* game, const char* session) {
    char t[128];
    discoveryName(t, sizeof t, game, session);
    return t;
}

// Game "chess" and session "Friday" give "VXGAME.chess.Friday."; a null part becomes empty. Text
// too long for the room is cut but still terminated, which is why a room of 0 has to be turned
// away first.
void discoveryName(char* out, size_t room, const char* game, const char* session) {
    if (!out || room == 0) return;
    std::snprintf(out, room, "VXGAME.%s.%.30s.", game ? game : "", session ? session : "");
}

// Splits at the dots, so a dot inside a session name ends it early: "VXGAME.chess.a.b." gives the
// session "a". A missing last dot is accepted and the rest of the text taken. On false neither
// output has been touched.
bool parseDiscoveryName(const char* text, std::string& game, std::string& session) {
    if (!text || std::strncmp(text, "VXGAME.", 7) != 0) return false;
    const char* g = text + 7;
    const char* dot = std::strchr(g, '.');
    if (!dot || dot - g > 29) return false;
    game.assign(g, size_t(dot - g));
    const char* s = dot + 1;
    const char* end = std::strchr(s, '.');
    session.assign(s, end ? size_t(end - s) : std::strlen(s));
    if (session.size() > 29) session.resize(29);
    return true;
}

// The process's setting is in network order, hence the swap. A given address wins over it and
// stays fixed.
TcpIpDriver::TcpIpDriver(uint32_t bindAddress)
    : _fixedBind(bindAddress), _bind(bindAddress ? bindAddress : bswap(plat::net::localAddressSetting())) {}

// A _bind of 0 means any local address, and port 0 lets the system choose a free port.
bool TcpIpDriver::bindLocal(SockHandle s, uint16_t port) {
    SocketApi& api = theSocketApi();
    SockAddr a;
    a.addr = bswap(_bind);
    a.port = api.htons(port);
    return api.bind(s, a) == 0;
}

// An address is free when both the stream and the datagram port bind there: a copy that only
// searches holds the datagram port, a host both. The probes are closed before the socket binds.
bool TcpIpDriver::bindGamePort(SockHandle s) {
    // The search runs just once: when it succeeds _bind is no longer 0, so the sockets opened
    // later go straight to the same address.
    if (!_pickLoopback || _fixedBind || _bind) return bindLocal(s, _port);
    SocketApi& api = theSocketApi();
    const int one = 1;
    for (uint32_t n = 1; n <= 16; ++n) {
        // bindLocal() reads _bind, so the candidate has to be stored before the probes are bound.
        _bind = 0x7F000000u | n;
        const SockHandle stream = api.socket(sockc::kAfInet, sockc::kStream, sockc::kTcp);
        const SockHandle datagram = api.socket(sockc::kAfInet, sockc::kDgram, sockc::kUdp);
        // With this option leftovers of closed connections don't make the address look taken. The
        // datagram probe goes without it, so that a port held by another socket makes its bind
        // fail.
        if (stream >= 0) api.setOption(stream, sockc::kSolSocket, sockc::kSoReuseAddr, &one, int(sizeof one));
        const bool free = stream >= 0 && datagram >= 0 && bindLocal(stream, _port) && bindLocal(datagram, _port);
        if (stream >= 0) api.close(stream);
        if (datagram >= 0) api.close(datagram);
        // Another process can take the port between the closing of the probes and this bind; a
        // failure here therefore moves on to the next address.
        if (!free || !bindLocal(s, _port)) continue;
        // The choice is passed on to all that depends on it: the process's setting, the own
        // address list that isOwn() searches, and the broadcast address unless the settings gave
        // one.
        plat::net::setLocalAddress(bswap(_bind));
        _ownCount = 1;
        _own[0] = NetAddress::ipv4(_bind);
        if (!_explicitBroadcast) _broadcast = broadcastFor(_bind);
        plat::log::info("CommTnet: local address 127.0.0.%u (the first free loopback address)", unsigned(n));
        return true;
    }
    // Back to 0, or the last candidate would pass for a chosen address and the next call would not
    // search.
    _bind = 0;
    return false;
}

bool TcpIpDriver::start() {
    // The local address may be set after the driver was made (the communication settings).
    if (!_fixedBind && !_pickLoopback) _bind = bswap(plat::net::localAddressSetting());
    SocketApi& api = theSocketApi();
    SockHandle s = api.socket(sockc::kAfInet, sockc::kStream, sockc::kTcp);
    if (s < 0) {
        formatLastSocketError("Create TCP socket", 1, "CommTnet/tcp", __LINE__);
        return false;
    }
    // This socket is a trial of whether TCP works here. A failed bind is reported but doesn't stop
    // the start.
    if (!bindLocal(s, 0)) formatLastSocketError("Bind", 1, "CommTnet/tcp", __LINE__);
    api.close(s);
    char host[500] = {};
    if (api.hostName(host, int(sizeof host)) != 0) {
        formatLastSocketError("Get local IP address", 1, "CommTnet/tcp", __LINE__);
        return false;
    }
    uint32_t list[3];
    // With a bind address that one is the whole list, swapped so that the ntohl below fits both
    // sources. Otherwise up to three addresses of the host are taken.
    const int n = _bind ? 1 : api.hostAddresses(host, list, 3);
    if (_bind) list[0] = bswap(_bind);
    if (n < 0) {
        formatLastSocketError("Get local IP address", 1, "CommTnet/tcp", __LINE__);
        return false;
    }
    _ownCount = 0;
    for (int i = 0; i < n && i < 3; ++i) _own[_ownCount++] = NetAddress::ipv4(api.ntohl(list[i]));
    return true;
}

uint32_t TcpIpDriver::broadcastFor(uint32_t a) {
    const uint32_t first = a >> 24;
    // a node on a loopback address announces on the loopback net, never off the machine
    if (first == 127) return 0x7FFFFFFFu;
    uint32_t mask = 0;
    if (first >= 192 && first <= 223) mask = 0xFFFFFF00u;
    else if (first >= 128 && first <= 191) mask = 0xFFFF0000u;
    else if (first >= 224) mask = 0xFF000000u;
    else return 0xFFFFFFFFu;
    return (a & mask) | ~mask;
}

// Useful after start(), which fills the own addresses; before that the broadcast comes out as
// 255.255.255.255.
TcpIpSettings TcpIpDriver::defaultSettings() const {
    TcpIpSettings s;
    s.broadcast = broadcastFor(_ownCount ? _own[0].ip : 0);
    s.port = kDefaultPort;
    return s;
}

void TcpIpDriver::configure(const TcpIpSettings& settings) {
    _configured = true;
    _port = settings.port ? settings.port : kDefaultPort;
    // Remembered because bindGamePort() may pick an address later and must then leave a given
    // broadcast alone.
    _explicitBroadcast = settings.explicitBroadcast != 0;
    _broadcast = settings.explicitBroadcast ? settings.broadcast : broadcastFor(_ownCount ? _own[0].ip : 0);
}

SockHandle TcpIpDriver::openDiscovery(const TcpIpSettings& settings, std::string& errorText) {
    // Has to come before the bind, which uses the port set here and may replace the broadcast.
    configure(settings);
    SocketApi& api = theSocketApi();
    SockHandle s = api.socket(sockc::kAfInet, sockc::kDgram, sockc::kUdp);
    if (s < 0) {
        errorText = formatLastSocketError("UDP socket()", 1, "CommTnet/udp", __LINE__);
        return -1;
    }
    const int one = 1;
    // Without this option the system refuses to send to a broadcast address.
    api.setOption(s, sockc::kSolSocket, sockc::kSoBroadcast, &one, int(sizeof one));
    if (!bindGamePort(s)) {
        // The error is read before the socket is closed, since closing can change it.
        errorText = lastError() == plat::net::kAddressInUse ? "Error: TCP port already in use."
                                                          : formatLastSocketError("UDP Bind failed", 1, "CommTnet/udp", __LINE__);
        api.close(s);
        return -1;
    }
    return s;
}

// A socket bound to one loopback address hears no broadcast (the system hands those only to
// sockets on any address or on the broadcast address): every node bound to a 127.x.y.z address
// shares one more socket on the loopback broadcast address and port, which hears them.
SockHandle TcpIpDriver::openBroadcastListener() {
    // Call it after openDiscovery(), which settles both values tested here. The -1 stands for "not
    // needed" as well as for a failure below.
    if (!_bind || _bind >> 24 != 127 || _broadcast != 0x7FFFFFFFu) return -1;
    SocketApi& api = theSocketApi();
    SockHandle s = api.socket(sockc::kAfInet, sockc::kDgram, sockc::kUdp);
    if (s < 0) return -1;
    const int one = 1;
    // Must be set before the bind, or a second node could not share the address and port.
    api.setOption(s, sockc::kSolSocket, sockc::kSoReuseAddr, &one, int(sizeof one));
    SockAddr a;
    a.addr = bswap(_broadcast);
    a.port = api.htons(_port);
    if (api.bind(s, a) != 0) {
        formatLastSocketError("UDP Bind broadcast", 1, "CommTnet/udp", __LINE__);
        api.close(s);
        return -1;
    }
    return s;
}

static int sendDatagram(SockHandle s, uint16_t type, const char* publicName, uint32_t ipHost, uint16_t port) {
    SocketApi& api = theSocketApi();
    uint8_t d[66] = {};
    NetFrameHeader{type, 66}.write(d);
    // At most 47 characters go into the 48-byte field at offset 4; the zeroed buffer supplies the
    // terminator at byte 51.
    if (publicName) std::strncpy(reinterpret_cast<char*>(d + 4), publicName, 47);
    SockAddr to;
    to.addr = __builtin_bswap32(ipHost);
    to.port = api.htons(port);
    return api.sendTo(s, d, 66, 0, to);
}

// An IPv4 target gets the frame directly, on the game's port if its own is 0. With no target, or
// one of another kind, the frame is broadcast.
int TcpIpDriver::sendAnnouncement(SockHandle s, const NetAddress* to, const char* publicName, bool closed) {
    const uint16_t type = closed ? 24 : 20;
    if (to && to->kind == 1) return sendDatagram(s, type, publicName, to->ip, to->port ? to->port : _port);
    return sendDatagram(s, type, publicName, _broadcast, _port);
}

// The target list must end with an entry of kind 0. Sending stops at the first -1, and the answer
// is the result of the last send.
int TcpIpDriver::sendQuery(SockHandle s, const NetAddress* targets) {
    int r = sendDatagram(s, 2, nullptr, _broadcast, _port);
    for (const NetAddress* t = targets; t && t->kind != 0 && r != -1; ++t)
        if (t->kind == 1) r = sendDatagram(s, 2, nullptr, t->ip, _port);
    return r;
}

SockHandle TcpIpDriver::listen(std::string& errorText) {
    SocketApi& api = theSocketApi();
    SockHandle s = api.socket(sockc::kAfInet, sockc::kStream, sockc::kTcp);
    if (s < 0) {
        errorText = formatLastSocketError("Open TCP socket", 1, "CommTnet/tcp", __LINE__);
        return -1;
    }
    if (!SocketTable::setNonBlocking(s)) {
        errorText = formatLastSocketError("TCP socket ioctl", 1, "CommTnet/tcp", __LINE__);
        api.close(s);
        return -1;
    }
    const int one = 1;
    // Lets a host that restarts bind its port again while connections of the earlier run are still
    // winding down.
    api.setOption(s, sockc::kSolSocket, sockc::kSoReuseAddr, &one, int(sizeof one));
    if (!bindGamePort(s)) {
        errorText = formatLastSocketError("Bind failed", 1, "CommTnet/tcp", __LINE__);
        api.close(s);
        return -1;
    }
    if (api.listen(s, 5) != 0) {
        errorText = formatLastSocketError("TCP Listen", 1, "CommTnet/tcp", __LINE__);
        api.close(s);
        return -1;
    }
    return s;
}

// A returned socket may still be connecting, as it doesn't block; the outcome shows later on the
// socket itself.
SockHandle TcpIpDriver::connect(const NetAddress& to, std::string& errorText) {
    SocketApi& api = theSocketApi();
    SockHandle s = api.socket(sockc::kAfInet, sockc::kStream, sockc::kTcp);
    if (s < 0) {
        errorText = formatLastSocketError("Connect failed", 1, "CommTnet/tcp", __LINE__);
        return -1;
    }
    SocketTable::setNonBlocking(s);
    // From the own address, so the far side sees the address this node announces.
    if (_bind) bindLocal(s, 0);
    NetAddress at = to;
    // The port in the given address is ignored in favour of the configured one.
    at.port = _port;
    if (api.connect(s, sockaddrFromAddress(at)) != 0 && lastError() != kWouldBlock) {
        errorText = formatLastSocketError("Connect failed", 1, "CommTnet/tcp", __LINE__);
        api.close(s);
        return -1;
    }
    return s;
}

NetAddress TcpIpDriver::addressFromSockaddr(const SockAddr& a) const {
    SocketApi& api = theSocketApi();
    return NetAddress::ipv4(api.ntohl(a.addr), plat::net::netToHost16(a.port));
}

SockAddr TcpIpDriver::sockaddrFromAddress(const NetAddress& a) const {
    SocketApi& api = theSocketApi();
    SockAddr s;
    s.addr = bswap(a.ip);
    s.port = api.htons(a.port);
    return s;
}

bool TcpIpDriver::addressText(const NetAddress& a, std::string& text) const {
    if (a.kind != 1) return false;
    char t[32];
    std::snprintf(t, sizeof t, "%u.%u.%u.%u", a.ip >> 24, (a.ip >> 16) & 255, (a.ip >> 8) & 255, a.ip & 255);
    text = t;
    return true;
}

// Wants exactly four numbers with nothing before or after them, and writes the result only on
// success. The first number ends up in the top byte.
bool TcpIpDriver::parseDotted(const char* text, uint32_t& out) {
    if (!text) return false;
    uint32_t v = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (*p < '0' || *p > '9') return false;
        uint32_t n = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            // For example 300 runs through 3 and 30 to 300 % 256 = 44. An eleventh digit is
            // refused.
            n = (n * 10 + uint32_t(*p - '0')) % 256;  // each number is taken modulo 256
            ++p;
            if (++digits > 10) return false;
        }
        v = v << 8 | n;
        if (part < 3) {
            if (*p != '.') return false;
            ++p;
        }
    }
    if (*p) return false;
    out = v;
    return true;
}

bool TcpIpDriver::parseAddressText(const char* text, NetAddress& out) const {
    uint32_t v;
    if (!parseDotted(text, v)) return false;
    out = NetAddress::ipv4(v, 0);
    return true;
}

bool IpxSpxDriver::start() { return false; }
SockHandle IpxSpxDriver::openDiscovery(const TcpIpSettings&, std::string& errorText) {
    // 10047 is WinSock's number for an unsupported address family; it is reported without trying
    // to open a socket.
    errorText = formatSocketError(10047, "IPX SAP socket()", 1, "CommTnet/sap", __LINE__);
    return -1;
}
SockHandle IpxSpxDriver::listen(std::string& errorText) {
    errorText = formatSocketError(10047, "Open SPX socket", 1, "CommTnet/ipx", __LINE__);
    return -1;
}
SockHandle IpxSpxDriver::connect(const NetAddress&, std::string& errorText) {
    errorText = formatSocketError(10047, "Connect failed", 1, "CommTnet/ipx", __LINE__);
    return -1;
}
bool IpxSpxDriver::addressText(const NetAddress& a, std::string& text) const {
    if (a.kind != 2) return false;
    text = SapPacket::addressText(a);
    return true;
}

namespace SapPacket {
namespace {
// SAP fields are big-endian, unlike the little-endian header of the TCP/IP frames.
void be16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
uint16_t rbe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
}  // namespace

int buildQuery(uint8_t* out) {
    be16(out, 1);
    be16(out + 2, kServerType);
    return 4;
}

// The buffer must hold 66 bytes: a 2-byte operation and one 64-byte entry of type, name, network,
// node, socket and hop count. A hop count of 16 means unreachable in SAP and so announces the
// closing.
int buildResponse(uint8_t* out, const char* publicName, const uint8_t network[4], const uint8_t node[6], bool closed) {
    std::memset(out, 0, 66);
    be16(out, 2);
    be16(out + 2, kServerType);
    if (publicName) std::strncpy(reinterpret_cast<char*>(out + 4), publicName, 47);
    std::memcpy(out + 52, network, 4);
    std::memcpy(out + 56, node, 6);
    be16(out + 62, kGameSocket);
    be16(out + 64, closed ? 16 : 1);
    return 66;
}

// The cursor holds the index of the next entry to look at, or -1 at the start. A 130-byte response
// has (130 - 2) / 64 = 2 entries; if just the second has the right type, the first call returns it
// with the cursor at 2, and the next call answers false. An incomplete entry at the end is
// ignored.
bool next(const uint8_t* packet, int length, DiscoveryFrame& frame, NetAddress& from, int& cursor) {
    if (!packet || length < 2) return false;
    const uint16_t op = rbe16(packet);
    if (op == 1 || op == 3) {
        if (cursor != -1) return false;
        cursor = 0;
        frame = DiscoveryFrame{};
        frame.type = 2;
        frame.length = 4;
        return true;
    }
    if (op != 2) return false;
    const int entries = (length - 2) / 64;
    for (int i = cursor < 0 ? 0 : cursor; i < entries; ++i) {
        const uint8_t* e = packet + 2 + 64 * i;
        if (rbe16(e) != kServerType) continue;
        frame = DiscoveryFrame{};
        std::memcpy(frame.name, e + 2, 48);
        frame.name[48] = 0;
        NetAddress a;
        a.kind = 2;
        // The network number keeps its byte order from the packet; addressText() and
        // parseAddressText() treat it as raw bytes too.
        std::memcpy(&a.ip, e + 50, 4);
        std::memcpy(a.node, e + 54, 6);
        a.port = rbe16(e + 60);
        from = a;
        // Translated into the frame types of TCP/IP, so the caller can handle both protocols
        // alike.
        frame.type = rbe16(e + 62) == 16 ? 24 : 20;
        frame.length = 66;
        cursor = i + 1;
        return true;
    }
    cursor = entries;
    return false;
}

// Eight hex digits of network and twelve of node, 20 in all plus the terminator; the socket number
// is not included.
std::string addressText(const NetAddress& a) {
    char t[21];
    const uint8_t* net = reinterpret_cast<const uint8_t*>(&a.ip);
    std::snprintf(t, sizeof t, "%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X", net[0], net[1], net[2], net[3], a.node[0],
                  a.node[1], a.node[2], a.node[3], a.node[4], a.node[5]);
    return t;
}

// Reverses addressText() and takes small letters too. The output is written after all 20 digits
// have passed, so a bad text leaves it unchanged.
bool parseAddressText(const char* text, NetAddress& out) {
    if (!text || std::strlen(text) != 20) return false;
    uint8_t b[10];
    for (int i = 0; i < 10; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[2 * i + k];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            // The first digit is the high half of the byte: "AF" gives 10 * 16 + 15 = 175.
            v = v * 16 + d;
        }
        b[i] = uint8_t(v);
    }
    out = NetAddress{};
    out.kind = 2;
    std::memcpy(&out.ip, b, 4);
    std::memcpy(out.node, b + 4, 6);
    return true;
}
}  // namespace SapPacket
