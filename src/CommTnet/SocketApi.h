#pragma once
// The transport's one table of socket entry points. The transport calls sockets only through
// it, so tests can swap single entries for failing or short-changing ones.
#include <cstdint>
#include <string>

#include "platform/net.h"

namespace plat::net { class Reactor; }

using SockHandle = plat::net::Handle;
using SockAddr = plat::net::Address;

// Address families, socket kinds and options as the transport names them.
namespace sockc {
constexpr int kAfInet = 2, kAfIpx = 6;
constexpr int kStream = 1, kDgram = 2;
constexpr int kTcp = 6, kUdp = 17, kSpx = 1256, kIpx = 1000;
constexpr int kSolSocket = 0xFFFF;
constexpr int kSoReuseAddr = 4, kSoBroadcast = 0x20, kSoLinger = 0x80, kSoSndBuf = 0x1001, kSoRcvBuf = 0x1002;
constexpr long kFionbio = 0x8004667E;
}  // namespace sockc

struct SocketApi {
    // In the order the transport binds them.
    int (*startup)(uint16_t wanted, uint16_t* found);  // 0 on success; found = minor << 8 | major
    int (*cleanup)();
    int (*getLastError)();
    uint32_t (*inetAddr)(const char* text);
    SockHandle (*socket)(int family, int kind, int protocol);
    int (*bind)(SockHandle, const SockAddr&);
    int (*connect)(SockHandle, const SockAddr&);
    int (*ioctl)(SockHandle, long command, uint32_t* argument);
    int (*setOption)(SockHandle, int level, int name, const void* value, int size);
    int (*getOption)(SockHandle, int level, int name, void* value, int* size);
    int (*close)(SockHandle);
    int (*recv)(SockHandle, void* buffer, int capacity, int flags);
    int (*recvFrom)(SockHandle, void* buffer, int capacity, int flags, SockAddr* from);
    int (*send)(SockHandle, const void* data, int count, int flags);
    int (*sendTo)(SockHandle, const void* data, int count, int flags, const SockAddr& to);
    int (*listen)(SockHandle, int backlog);
    SockHandle (*accept)(SockHandle, SockAddr* peer);
    int (*hostName)(char* out, int capacity);
    // The host name's IPv4 addresses (network order), at most max.
    int (*hostAddresses)(const char* name, uint32_t* out, int max);
    uint32_t (*ntohl)(uint32_t);
    uint16_t (*htons)(uint16_t);
    int (*sockName)(SockHandle, SockAddr*);
    int (*select)(SockHandle, int seconds, bool write);
    int (*asyncSelect)(plat::net::Reactor& reactor, SockHandle, int mask);

    bool started = false;
    bool bound = false;

    // The entries over the platform's sockets.
    static SocketApi platform();
};

// The process-wide table.
SocketApi& theSocketApi();

// Binds and starts the table; on failure the text says why (at most 500 characters).
bool startSocketApi(std::string& errorText);
void stopSocketApi();
