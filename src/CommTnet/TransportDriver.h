#pragma once
// A transport driver: stream connections and session discovery over one protocol family.
#include <cstdint>
#include <string>

#include "CommTnet/NetAddress.h"
#include "CommTnet/SocketApi.h"

// The TCP/IP part of the library's start-up block.
struct TcpIpSettings {
    uint32_t broadcast = 0;  // host order
    uint16_t port = 0;       // 0: 1791
    uint32_t explicitBroadcast = 0;
};

// One discovery frame (the datagram of TCP/IP, or what a SAP packet turns into).
struct DiscoveryFrame {
    uint16_t type = 0;  // 2 query, 20 announcement, 24 closed
    uint16_t length = 0;
    char name[49] = {};
};

class TransportDriver {
public:
    virtual ~TransportDriver() = default;
    virtual const char* name() const = 0;
    virtual uint16_t id() const = 0;
    virtual int discoveryPeriodSeconds() const = 0;

    virtual bool start() = 0;
    virtual void configure(const TcpIpSettings& settings) = 0;
    virtual SockHandle openDiscovery(const TcpIpSettings& settings, std::string& errorText) = 0;
    // A second discovery socket that hears the broadcasts the first cannot; -1 when none is needed.
    virtual SockHandle openBroadcastListener() { return -1; }
    virtual int sendAnnouncement(SockHandle s, const NetAddress* to, const char* publicName, bool closed) = 0;
    virtual int sendQuery(SockHandle s, const NetAddress* targets) = 0;
    virtual SockHandle listen(std::string& errorText) = 0;
    virtual SockHandle connect(const NetAddress& to, std::string& errorText) = 0;
    virtual NetAddress addressFromSockaddr(const SockAddr& a) const = 0;
    virtual SockAddr sockaddrFromAddress(const NetAddress& a) const = 0;
    virtual bool addressText(const NetAddress& a, std::string& text) const = 0;
    virtual bool parseAddressText(const char* text, NetAddress& out) const = 0;
    virtual TcpIpSettings defaultSettings() const { return {}; }
    // Turns one received datagram into discovery frames, one per call (cursor starts at -1).
    virtual bool parseDiscovery(const uint8_t* packet, int length, DiscoveryFrame& frame, NetAddress& from, int& cursor);

    bool started() const { return _started; }
    bool runStart() {
        if (!_startTried) {
            _startTried = true;
            _started = start();
        }
        return _started;
    }
    int ownCount() const { return _ownCount; }
    const NetAddress& own(int i) const { return _own[i]; }
    bool isOwn(const NetAddress& a) const {
        for (int i = 0; i < _ownCount; ++i)
            if (_own[i].sameAs(a)) return true;
        return false;
    }

protected:
    bool _started = false, _startTried = false, _configured = false;
    int _ownCount = 0;
    NetAddress _own[3];
};

// The public session name: "VXGAME.<game>.<session>." and its reader.
std::string discoveryName(const char* game, const char* session);
// The same into a buffer of the caller's: the answer to every searcher allocates nothing.
void discoveryName(char* out, size_t room, const char* game, const char* session);
bool parseDiscoveryName(const char* text, std::string& game, std::string& session);

class TcpIpDriver : public TransportDriver {
public:
    static constexpr uint16_t kDefaultPort = 1791;
    // bindAddress: host order; 0 takes the platform's local address setting.
    explicit TcpIpDriver(uint32_t bindAddress = 0);
    const char* name() const override { return "TCP/IP"; }
    uint16_t id() const override { return 1; }
    int discoveryPeriodSeconds() const override { return 10; }
    bool start() override;
    void configure(const TcpIpSettings& settings) override;
    SockHandle openDiscovery(const TcpIpSettings& settings, std::string& errorText) override;
    SockHandle openBroadcastListener() override;
    int sendAnnouncement(SockHandle s, const NetAddress* to, const char* publicName, bool closed) override;
    int sendQuery(SockHandle s, const NetAddress* targets) override;
    SockHandle listen(std::string& errorText) override;
    SockHandle connect(const NetAddress& to, std::string& errorText) override;
    NetAddress addressFromSockaddr(const SockAddr& a) const override;
    SockAddr sockaddrFromAddress(const NetAddress& a) const override;
    bool addressText(const NetAddress& a, std::string& text) const override;
    bool parseAddressText(const char* text, NetAddress& out) const override;
    TcpIpSettings defaultSettings() const override;

    // The broadcast address (host order) of a first own address, by its first octet.
    static uint32_t broadcastFor(uint32_t address);
    static bool parseDotted(const char* text, uint32_t& hostOrder);
    uint32_t broadcast() const { return _broadcast; }
    uint16_t port() const { return _port; }
    uint32_t bindAddress() const { return _bind; }
    // Copies of the program on one machine: each takes, when it first binds the game's port,
    // the first of 127.0.0.1 to 127.0.0.16 that no other copy holds, and keeps it.
    void setPickLoopback(bool on) { _pickLoopback = on; }
    bool picksLoopback() const { return _pickLoopback; }

private:
    bool bindLocal(SockHandle s, uint16_t port);
    // Binds a socket to the game's port on the own address (picked first when asked).
    bool bindGamePort(SockHandle s);
    bool _pickLoopback = false;
    bool _explicitBroadcast = false;
    uint32_t _fixedBind;  // given by the maker; 0 follows the process's local address
    uint32_t _bind;
    uint32_t _broadcast = 0xFFFFFFFFu;
    uint16_t _port = kDefaultPort;
};

// SAP packets of the IPX/SPX driver, pure so they stay tested where IPX itself is gone.
namespace SapPacket {
constexpr uint16_t kServerType = 0x08BE;
constexpr uint16_t kGameSocket = 0x87EC;
constexpr uint16_t kSapSocket = 0x0452;
int buildQuery(uint8_t* out);  // 4 bytes
int buildResponse(uint8_t* out, const char* publicName, const uint8_t network[4], const uint8_t node[6], bool closed);
// One frame per call from a received packet; false when no more.
bool next(const uint8_t* packet, int length, DiscoveryFrame& frame, NetAddress& from, int& cursor);
std::string addressText(const NetAddress& a);
bool parseAddressText(const char* text, NetAddress& out);
}  // namespace SapPacket

// IPX/SPX is gone from current kernels: its start fails and it is never current.
class IpxSpxDriver : public TransportDriver {
public:
    const char* name() const override { return "IPX/SPX"; }
    uint16_t id() const override { return 2; }
    int discoveryPeriodSeconds() const override { return 15; }
    bool start() override;
    void configure(const TcpIpSettings&) override { _configured = true; }
    SockHandle openDiscovery(const TcpIpSettings&, std::string& errorText) override;
    int sendAnnouncement(SockHandle, const NetAddress*, const char*, bool) override { return -1; }
    int sendQuery(SockHandle, const NetAddress*) override { return -1; }
    SockHandle listen(std::string& errorText) override;
    SockHandle connect(const NetAddress&, std::string& errorText) override;
    NetAddress addressFromSockaddr(const SockAddr&) const override { return {}; }
    SockAddr sockaddrFromAddress(const NetAddress&) const override { return {}; }
    bool addressText(const NetAddress& a, std::string& text) const override;
    bool parseAddressText(const char* text, NetAddress& out) const override { return SapPacket::parseAddressText(text, out); }
    bool parseDiscovery(const uint8_t* packet, int length, DiscoveryFrame& frame, NetAddress& from, int& cursor) override {
        return SapPacket::next(packet, length, frame, from, cursor);
    }
};
