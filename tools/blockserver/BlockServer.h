#pragma once
// A terrain block server over the project's database reader: the hello, the command table on
// the control connection, request batches on the request connection and one datagram per block.
// One client at a time; a closed control connection ends its session and the next is accepted.
// Test switches make it stay silent after the hello, answer garbage or answer one command short.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"

class Reader;

struct BlockServerOptions {
    uint16_t port = 2010;  // 0: the system chooses
    // The address it listens on: loopback unless another is asked for (the protocol has no
    // authentication, and the server hands out the database's blocks to whoever connects).
    std::string address = "127.0.0.1";
    bool silentHello = false;
    bool garbage = false;
    uint32_t garbageSeed = 1;
    int shortAnswerCode = -1;
    std::function<void(const std::string&)> log;
};

class BlockServer {
public:
    static constexpr int kMaxBlockData = 10223;

    explicit BlockServer(BlockServerOptions options);
    ~BlockServer();
    BlockServer(const BlockServer&) = delete;
    BlockServer& operator=(const BlockServer&) = delete;

    // Reads CTM_DB.ini of the settings folder and listens; false with the reason.
    bool start(std::string& error);
    void stop();
    uint16_t port() const { return port_; }

    // What the last hello said: the client's datagram port, connection speed and delay.
    struct Hello {
        int32_t udpPort = 0, speed = 0, delay = 0;
    };
    Hello lastHello() const;
    int bandRecordsSent() const { return bandRecords_; }
    int entriesReceived() const { return entries_; }
    int keepAlivesReceived() const { return keepAlives_; }
    int64_t blocksServed() const { return served_; }
    // A raw datagram to the current client; false without one.
    bool sendDatagram(const std::vector<uint8_t>& bytes);

private:
    void acceptLoop();
    void session(plat::net::Handle control, const plat::net::Address& peer);
    void commandLoop(plat::net::Handle control);
    void requestLoop(plat::net::Handle request);
    std::vector<uint8_t> answer(int32_t code, const uint8_t* payload, int n);
    void serveBlock(int channel, uint32_t low, uint32_t high);
    void log(const std::string& line);

    BlockServerOptions options_;
    std::unique_ptr<Reader> reader_;
    std::mutex readerLock_;
    plat::net::Handle listener_ = plat::net::kInvalid;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    mutable std::mutex sessionLock_;  // the current session's handles and hello
    plat::net::Handle control_ = plat::net::kInvalid;
    plat::net::Handle request_ = plat::net::kInvalid;
    plat::net::Handle data_ = plat::net::kInvalid;
    Hello hello_;
    std::mutex dataLock_;
    std::atomic<int> bandRecords_{0}, entries_{0}, keepAlives_{0};
    std::atomic<int64_t> served_{0};
};
