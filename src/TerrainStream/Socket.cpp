/*
 * A thin socket class over the platform's net layer, with a table of texts for its error codes. A
 * Socket opens its handle when constructed and closes it when destroyed; in between it keeps the
 * local and peer addresses in network form. Most calls return 0 or a byte count on success, and
 * the reason for a failure is fetched through socketLastError.
 */
#include "TerrainStream/Socket.h"

namespace net = plat::net;

bool socketStartup() { return net::startup(); }
int socketLastError() { return net::lastError(); }
const char* socketLastErrorText() { return socketErrorText(socketLastError()); }

// Codes use the Winsock numbering. The texts are string literals, so the caller may keep the
// pointer and must not free it.
const char* socketErrorText(int code) {
    switch (code) {
    case 0: return "No error";
    case 10004: return "Interrupted function call.";
    case 10013: return "Permission denied.";
    case 10014: return "Bad address.";
    case 10022: return "Invalid argument.";
    case 10024: return "Too many open files.";
    case 10035: return "Resource temporarily unavailable.";
    case 10036: return "Operation now in progress.";
    case 10037: return "Operation already in progress.";
    case 10038: return "Socket operation on non-socket.";
    case 10039: return "Destination address required.";
    case 10040: return "Message too long.";
    case 10041: return "Protocol wrong type for socket.";
    case 10042: return "Bad protocol option.";
    case 10043: return "Protocol not supported.";
    case 10044: return "Socket type not supported.";
    case 10045: return "Operation not supported.";
    case 10046: return "Protocol family not supported.";
    case 10047: return "Address family not supported by protocol family.";
    case 10048: return "Address already in use.";
    case 10049: return "Cannot assign requested address.";
    case 10050: return "Network is down.";
    case 10051: return "Network is unreachable.";
    case 10052: return "Network dropped connection on reset.";
    case 10053: return "Software caused connection abort.";
    case 10054: return "Connection reset by peer.";
    case 10055: return "No buffer space available.";
    case 10056: return "Socket is already connected.";
    case 10057: return "Socket is not connected.";
    case 10058: return "Cannot send after socket shutdown.";
    case 10060: return "Connection timed out.";
    case 10061: return "Connection refused.";
    case 10064: return "Host is down.";
    case 10065: return "No route to host.";
    case 10067: return "Too many processes.";
    case 10091: return "Network subsystem is unavailable.";
    case 10093: return "Successful WSAStartup not yet performed.";
    case 10101: return "Graceful shutdown in progress.";
    case 11001: return "Host not found.";
    case 11002: return "Host not found, or the server failed; try again.";
    case 11003: return "This is a non-recoverable error.";
    case 11004: return "Valid name, no data record of requested type.";
    default: return "Unknown sockets error.";
    }
}

Socket::Socket(net::Kind kind) : handle_(net::open(kind)) {}

Socket::~Socket() { close(); }

// A null addressText gives address 0, which for a bind means every local interface. The port is
// stored in network byte order.
void Socket::setAddress(net::Address& out, const char* addressText, uint16_t port) {
    out.addr = addressText ? net::parseDotted(addressText) : 0;
    out.port = net::hostToNet16(port);
}

// With port 0 the system picks a free port, and local_ is read back so that it holds the real one.
int Socket::bind(uint16_t port, const char* addressText) {
    setAddress(local_, addressText, port);
    if (net::bind(handle_, local_) != 0) return net::kError;
    // The chosen port is known only to the system.
    if (port == 0 && net::localAddress(handle_, local_) != 0) return net::kError;
    return 0;
}

// Port 0 or a null address keeps the value already in peer_, so a repeated connect can go to the
// same peer.
int Socket::connect(uint16_t port, const char* addressText) {
    if (port != 0) peer_.port = net::hostToNet16(port);
    if (addressText) peer_.addr = net::parseDotted(addressText);
    if (net::connect(handle_, peer_) != 0) return net::kError;
    // This failure returns the error code itself, not kError, so callers should test for nonzero.
    if (net::localAddress(handle_, local_) != 0) return net::lastError();
    return 0;
}

// Makes one attempt and passes the result on; a count smaller than asked for is left to the
// caller.
int Socket::send(const void* data, int count) { return net::send(handle_, data, count); }

int Socket::sendWithin(const void* data, int count, int seconds) {
    // A timeout and a failed wait both end as kError. The seconds limit the wait, not the send
    // that follows.
    if (net::waitWritable(handle_, seconds) != 1) return net::kError;
    return send(data, count);
}

int Socket::receive(void* buffer, int capacity) { return net::receive(handle_, buffer, capacity); }

int Socket::receiveWithin(void* buffer, int capacity, int seconds) {
    // As in sendWithin, only an answer of 1 means ready, and nothing is read otherwise.
    if (net::waitReadable(handle_, seconds) != 1) return net::kError;
    return receive(buffer, capacity);
}

int Socket::close() {
    if (handle_ == net::kInvalid) return 0;
    return net::close(handle_);
}

// Shuts the connection down but keeps the handle, so close is still needed afterwards.
void Socket::interrupt() {
    if (handle_ != net::kInvalid) net::shutdown(handle_);
}

// Stops at the first option that fails and returns its error code; the no-delay option is then not
// tried.
int Socket::setOptions() {
    if (net::setNoLinger(handle_) != 0) return net::lastError();
    if (net::setNoDelay(handle_) != 0) return net::lastError();
    return 0;
}

// Returns 0 or the system's error code, like setOptions.
int Socket::setReceiveTimeout(int milliseconds) {
    return net::setReceiveTimeout(handle_, milliseconds) == 0 ? 0 : net::lastError();
}

void Socket::setLastError(int code) { net::setLastError(code); }
