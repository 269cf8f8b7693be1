#pragma once
// Sockets for the terrain block server's connections (and the block server itself): IPv4 TCP
// and UDP, blocking calls, one system call per operation, failures as -1 with a per-thread
// last error in WinSock numbers.
#include <cstdint>
#include <vector>

namespace plat::net {

using Handle = int;
constexpr Handle kInvalid = -1;
constexpr int kError = -1;
constexpr uint32_t kNoAddress = 0xFFFFFFFFu;  // what a text that is not a dotted number gives

// WinSock numbers the callers test for.
constexpr int kWouldBlock = 10035;
constexpr int kTimedOut = 10060;

// An IPv4 socket address; port and address in network byte order.
struct Address {
    uint16_t port = 0;
    uint32_t addr = 0;
};

enum class Kind { Tcp, Udp };

// Start and stop are kept for the callers' balance; there is nothing to start.
bool startup();
void cleanup();

Handle open(Kind kind);
// Closes and invalidates; a second close of an invalid handle is a no-op returning 0.
int close(Handle& h);
// Ends a send or receive another thread is blocked in, without closing the handle.
int shutdown(Handle h);

// Dotted IPv4 text to a network-order address, without any name look-up.
uint32_t parseDotted(const char* text);
uint16_t hostToNet16(uint16_t v);
uint16_t netToHost16(uint16_t v);

int bind(Handle h, const Address& a);
int localAddress(Handle h, Address& a);
int peerAddress(Handle h, Address& a);
int connect(Handle h, const Address& a);
int listen(Handle h, int backlog);
Handle accept(Handle h, Address* peer);

int send(Handle h, const void* data, int count);
int receive(Handle h, void* buffer, int capacity);
// Datagrams to an address for a socket that is not connected.
int sendTo(Handle h, const void* data, int count, const Address& to);

// Waits up to whole seconds for the socket to be readable (or writable): 1 when it is,
// -1 on failure, and -1 with the last error 10060 on time-out.
int waitReadable(Handle h, int seconds);
int waitWritable(Handle h, int seconds);

// Options: linger off, no-delay, address reuse for listeners, and a receive time-out after
// which a blocked receive fails with 10035.
int setNoLinger(Handle h);
int setNoDelay(Handle h);
int setReuseAddress(Handle h);
int setReceiveTimeout(Handle h, int milliseconds);

int lastError();
void setLastError(int code);

// The IPv4 addresses of a host name (a dotted number gives itself) in the resolver's order;
// empty, with the resolver's error as the last error, when the name is unknown.
std::vector<uint32_t> resolveHost(const char* name);
// A connect that gives up after whole seconds: 0 connected, -1 with the last error (10060 on
// time-out). The socket stays blocking.
int connectWithin(Handle h, const Address& a, int seconds);
int setSendTimeout(Handle h, int milliseconds);

}  // namespace plat::net
