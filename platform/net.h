#pragma once
// Sockets for the terrain block server's connections (and the block server itself) and the
// multiplayer transport: IPv4 TCP and UDP, blocking or non-blocking calls, one system call per
// operation, failures as -1 with a per-thread last error in WinSock numbers, and a poll reactor
// that reports socket readiness as the transport's asynchronous events.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace plat::net {

using Handle = int;
constexpr Handle kInvalid = -1;
constexpr int kError = -1;
constexpr uint32_t kNoAddress = 0xFFFFFFFFu;  // what a text that is not a dotted number gives

// WinSock numbers the callers test for.
constexpr int kWouldBlock = 10035;
constexpr int kTimedOut = 10060;
constexpr int kAddressInUse = 10048;
constexpr int kNotSocket = 10038;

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
// --- The multiplayer transport's additions ---

// A non-blocking connect answers -1 with 10035 and completes later as a connect report.
int setNonBlocking(Handle h, bool on);
int setBroadcast(Handle h, bool on);
// The receive (or send) buffer size in bytes.
int bufferSize(Handle h, bool sendSide, int& bytes);
int setBufferSize(Handle h, bool sendSide, int bytes);
// Linger on with no time: the close drops what is unsent and resets the connection.
int setHardClose(Handle h);
// One datagram; the sender's address when asked.
int receiveFrom(Handle h, void* buffer, int capacity, Address* from);
// Bytes that a receive would take at once.
int readableBytes(Handle h);

// The address (network order) every transport socket binds to; 0 means any. Once set it is
// the machine's only own address, so several nodes can share one host on 127.0.0.x.
void setLocalAddress(uint32_t address);
uint32_t localAddressSetting();
// The machine's own IPv4 addresses in network order, at most max in the order found: the
// local address alone when one is set, else the interfaces' addresses, loopback last.
int ownAddresses(uint32_t* out, int max);
int hostName(char* out, int capacity);

// Event bits of the asynchronous reports.
constexpr int kEvRead = 1, kEvWrite = 2, kEvAccept = 8, kEvConnect = 16, kEvClose = 32;

// Polls the watched sockets and reports one event per readiness edge: a read, accept or write
// report comes again only after the socket's next receive, accept or blocked send (or a new
// watch); a connect report carries its error; a close report comes once, after the data.
class Reactor {
public:
    using Report = std::function<void(Handle socket, int event, int error)>;
    // Asks for the events of the mask (0 keeps the socket quiet); re-arms every report.
    void watch(Handle h, int mask);
    void forget(Handle h);
    bool watching(Handle h) const;
    // Waits up to timeoutMs for readiness and reports; answers the number of reports.
    int poll(int timeoutMs, const Report& report);
private:
    struct Entry { Handle h; int mask; };
    struct PollSlot { int fd; short events; short revents; };  // the system's poll record
    mutable std::mutex m_;
    std::vector<Entry> entries_;
    // reused by every poll, so a connected transport allocates nothing per pass
    std::mutex pollMutex_;
    std::vector<Entry> list_;
    std::vector<PollSlot> fds_;
};

}  // namespace plat::net
