#pragma once
// The block server's sockets: start-up, TCP and UDP sockets with their local and peer
// addresses, single sends and receives with or without a wait, and the WinSock error texts.
// Failures are return values plus the thread's last socket error.
#include <cstdint>

#include "platform/net.h"

bool socketStartup();
int socketLastError();
const char* socketErrorText(int code);
const char* socketLastErrorText();

class Socket {
public:
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool isValid() const { return handle_ != plat::net::kInvalid; }
    static void setAddress(plat::net::Address& out, const char* addressText, uint16_t port);
    int bind(uint16_t port, const char* addressText = nullptr);
    int connect(uint16_t port, const char* addressText = nullptr);
    uint16_t localPort() const { return plat::net::netToHost16(local_.port); }
    int send(const void* data, int count);
    int sendWithin(const void* data, int count, int seconds);
    int receive(void* buffer, int capacity);
    int receiveWithin(void* buffer, int capacity, int seconds);
    int close();
    // Wakes a send or receive in progress on another thread; the handle stays until close.
    void interrupt();
    int setOptions();
    // A receive blocked longer than this fails with 10035, so its thread can look at its flags.
    int setReceiveTimeout(int milliseconds);
    static void setLastError(int code);

protected:
    explicit Socket(plat::net::Kind kind);

private:
    plat::net::Handle handle_;
    plat::net::Address local_;
    plat::net::Address peer_;
};

class TcpSocket : public Socket {
public:
    TcpSocket() : Socket(plat::net::Kind::Tcp) {}
};

class UdpSocket : public Socket {
public:
    UdpSocket() : Socket(plat::net::Kind::Udp) {}
};
