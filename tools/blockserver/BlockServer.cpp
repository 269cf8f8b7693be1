/*
 * Serves terrain data to one client at a time over three sockets. A session starts on a control
 * connection with a 12-byte hello; the reply names a datagram port and a second TCP port, to which
 * the client connects for block requests. From then on commandLoop answers commands on the control
 * connection, while a second thread reads block requests and sends the blocks back as datagrams.
 * Both threads share the one Reader under readerLock_; sessionLock_ covers the handles that stop()
 * shuts down and the last hello, and dataLock_ the datagram socket.
 */
#include "BlockServer.h"

#include <cstring>

#include "TerrainStream/BlockKey.h"
#include "TerrainStream/Reader.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/le.h"

namespace net = plat::net;

namespace {
constexpr int kPayload = 32768;
constexpr int kWaitSeconds = 60;

// Low byte first whatever the host: 0x12345678 goes out as 78 56 34 12.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void putF64(std::vector<uint8_t>& v, double d) {
    uint64_t x;
    std::memcpy(&x, &d, 8);
    put32(v, uint32_t(x));
    put32(v, uint32_t(x >> 32));
}
void putText(std::vector<uint8_t>& v, const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}

// Reads exactly n bytes, waiting at most `seconds` for each piece; false on close, failure or stop.
bool readAll(net::Handle h, uint8_t* p, int n, const std::atomic<bool>& stop, int seconds = kWaitSeconds) {
    int have = 0;
    int waited = 0;
    while (have < n) {
        if (stop) return false;
        if (net::waitReadable(h, 1) != 1) {
            // Waiting in one-second slices lets stop_ be noticed soon. A timeout only counts
            // towards the limit, and the count starts again whenever the socket becomes readable;
            // another error gives up at once.
            if (net::lastError() != net::kTimedOut || ++waited >= seconds) return false;
            continue;
        }
        waited = 0;
        const int r = net::receive(h, p + have, n - have);
        if (r <= 0) return false;
        have += r;
    }
    return true;
}

bool sendAll(net::Handle h, const uint8_t* p, int n) {
    int sent = 0;
    while (sent < n) {
        const int r = net::send(h, p + sent, n - sent);
        if (r <= 0) return false;
        sent += r;
    }
    return true;
}

// The name ends at the first zero byte or, without one, at the payload's end, so an unterminated
// name is not read past n bytes. An empty payload gives an empty name.
std::string nameIn(const uint8_t* payload, int n) {
    const void* zero = std::memchr(payload, 0, size_t(n));
    return std::string(reinterpret_cast<const char*>(payload),
                       zero ? size_t(static_cast<const uint8_t*>(zero) - payload) : size_t(n));
}

// With port 0 the system picks a free one, so the real port is read back from the socket and
// returned in chosen, in host order. chosen is set only on success.
net::Handle listenOn(const std::string& address, uint16_t port, uint16_t& chosen) {
    net::Handle h = net::open(net::Kind::Tcp);
    if (h == net::kInvalid) return h;
    net::setReuseAddress(h);
    net::Address a;
    a.port = net::hostToNet16(port);
    a.addr = net::parseDotted(address.c_str());
    net::Address bound;
    if (net::bind(h, a) != 0 || net::listen(h, 5) != 0 || net::localAddress(h, bound) != 0) {
        net::close(h);
        return net::kInvalid;
    }
    chosen = net::netToHost16(bound.port);
    return h;
}
}  // namespace

BlockServer::BlockServer(BlockServerOptions options) : options_(std::move(options)) {}

BlockServer::~BlockServer() { stop(); }

// The callback is run from the session thread and the request thread, at times with readerLock_
// held, so it has to bear calls from two threads at once.
void BlockServer::log(const std::string& line) {
    if (options_.log) options_.log(line);
}

bool BlockServer::start(std::string& error) {
    // Blocks are asked for again and again, by one client after another: the system's cache
    // serves the repeats, where reads that bypass it would each wait on the disk.
    plat::fs::setUnbufferedDirectAllowed(false);
    try {
        reader_ = std::make_unique<Reader>();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (net::parseDotted(options_.address.c_str()) == net::kNoAddress) {
        error = options_.address + " is not a dotted IPv4 address";
        return false;
    }
    listener_ = listenOn(options_.address, options_.port, port_);
    if (listener_ == net::kInvalid) {
        error = "cannot listen on " + options_.address + " port " + std::to_string(options_.port);
        return false;
    }
    if (options_.garbage) plat::crt::srand(options_.garbageSeed);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void BlockServer::stop() {
    stop_ = true;
    {
        std::lock_guard<std::mutex> lock(sessionLock_);
        // Shutdown wakes a thread blocked on these sockets but leaves closing to the session,
        // which owns them. The lock matters: end() clears both members before it closes the
        // handles, so a handle already closed and perhaps reused is not touched here.
        for (net::Handle h : {control_, request_}) if (h != net::kInvalid) net::shutdown(h);
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    // Only after the join, because acceptLoop waits on this socket until it sees stop_.
    net::close(listener_);
}

// Still gives the last client's hello after that client has gone, as the end of a session does not
// clear it.
BlockServer::Hello BlockServer::lastHello() const {
    std::lock_guard<std::mutex> lock(sessionLock_);
    return hello_;
}

bool BlockServer::sendDatagram(const std::vector<uint8_t>& bytes) {
    // The lock also keeps the session from closing the socket during the send. Without a session
    // ready for data the result is false.
    std::lock_guard<std::mutex> lock(dataLock_);
    return data_ != net::kInvalid && net::send(data_, bytes.data(), int(bytes.size())) == int(bytes.size());
}

void BlockServer::acceptLoop() {
    while (!stop_) {
        if (net::waitReadable(listener_, 1) != 1) continue;
        net::Address peer;
        net::Handle c = net::accept(listener_, &peer);
        if (c == net::kInvalid) continue;
        // Runs the whole session on this thread, so a further client waits in the listen queue
        // until this one is done.
        session(c, peer);
    }
}

void BlockServer::session(net::Handle control, const net::Address& peer) {
    {
        std::lock_guard<std::mutex> lock(sessionLock_);
        control_ = control;
    }
    uint8_t hello[12];
    net::Handle requestListener = net::kInvalid, request = net::kInvalid, data = net::kInvalid;
    // Each way out of the session goes through here. The members are cleared under their locks
    // before the handles are closed, so stop() and sendDatagram() cannot pick up a closed socket.
    auto end = [&] {
        {
            std::lock_guard<std::mutex> lock(sessionLock_);
            control_ = request_ = net::kInvalid;
        }
        {
            std::lock_guard<std::mutex> lock(dataLock_);
            data_ = net::kInvalid;
        }
        for (net::Handle* h : {&requestListener, &request, &data, &control}) net::close(*h);
    };
    if (!readAll(control, hello, 12, stop_)) return end();
    {
        std::lock_guard<std::mutex> lock(sessionLock_);
        hello_ = {int32_t(plat::le::get32(hello)), int32_t(plat::le::get32(hello + 4)),
                  int32_t(plat::le::get32(hello + 8))};
    }
    log("hello: datagram port " + std::to_string(hello_.udpPort) + ", speed " + std::to_string(hello_.speed) +
        ", delay " + std::to_string(hello_.delay));
    if (options_.silentHello) {
        // Holds the connection open and says nothing until the client gives up.
        uint8_t sink[256];
        while (!stop_) {
            if (net::waitReadable(control, 1) == 1 && net::receive(control, sink, sizeof sink) <= 0) break;
        }
        return end();
    }
    uint16_t requestPort = 0;
    // Listening starts before the reply names the port, so the client can connect as soon as it
    // has read it.
    requestListener = listenOn(options_.address, 0, requestPort);
    data = net::open(net::Kind::Udp);
    net::Address any, dataAt;
    if (requestListener == net::kInvalid || data == net::kInvalid || net::bind(data, any) != 0 ||
        net::localAddress(data, dataAt) != 0)
        return end();
    net::Address client = peer;
    client.port = net::hostToNet16(uint16_t(hello_.udpPort));
    // Datagrams go to the host of the control connection, at the port from the hello; connecting
    // the socket fixes that address, so later sends need none.
    if (net::connect(data, client) != 0) return end();
    std::vector<uint8_t> reply;
    put32(reply, net::netToHost16(dataAt.port));
    put32(reply, requestPort);
    put32(reply, 0);
    if (!sendAll(control, reply.data(), int(reply.size()))) return end();
    for (int waited = 0; request == net::kInvalid && waited < kWaitSeconds && !stop_; ++waited)
        if (net::waitReadable(requestListener, 1) == 1) request = net::accept(requestListener, nullptr);
    if (request == net::kInvalid) return end();
    {
        std::lock_guard<std::mutex> lock(sessionLock_);
        request_ = request;
    }
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        data_ = data;
    }
    std::thread requests([this, request] { requestLoop(request); });
    // The control connection sets the length of the session: if the request connection closes
    // first, only requestLoop ends.
    commandLoop(control);
    // Wakes requestLoop, which may be waiting for an entry with no practical time limit; otherwise
    // the join could hang.
    net::shutdown(request);
    requests.join();
    end();
}

void BlockServer::commandLoop(net::Handle control) {
    std::vector<uint8_t> payload(kPayload);
    while (!stop_) {
        uint8_t head[8];
        // An idle client may stay silent for as long as it likes.
        if (!readAll(control, head, 8, stop_, 1 << 30)) return;
        const int32_t code = int32_t(plat::le::get32(head));
        const int32_t n = int32_t(plat::le::get32(head + 4));
        // A refused length ends the session, since the unread payload bytes would otherwise be
        // taken for the next command's head.
        if (n < 0 || n > kPayload) {
            log("command " + std::to_string(code) + " with a payload of " + std::to_string(n) + " bytes refused");
            return;
        }
        if (!readAll(control, payload.data(), n, stop_)) return;
        std::vector<uint8_t> out;
        if (options_.garbage) {
            const int k = plat::crt::rand() % 64;
            for (int i = 0; i < 8 + k; ++i) out.push_back(uint8_t(plat::crt::rand()));
        } else {
            std::vector<uint8_t> body = answer(code, payload.data(), n);
            // The size in the head is taken after this, so the short answer is still well framed:
            // the code, a size of 3, three bytes.
            if (code == options_.shortAnswerCode) body.resize(3);
            put32(out, uint32_t(code));
            put32(out, uint32_t(body.size()));
            out.insert(out.end(), body.begin(), body.end());
        }
        if (!sendAll(control, out.data(), int(out.size()))) return;
    }
}

std::vector<uint8_t> BlockServer::answer(int32_t code, const uint8_t* p, int n) {
    std::vector<uint8_t> out;
    // A payload too short for the value gives -1, so a missing band or layer reaches the reader as
    // -1.
    auto int32At = [&](int at) { return n >= at + 4 ? int32_t(plat::le::get32(p + at)) : -1; };
    std::lock_guard<std::mutex> lock(readerLock_);
    Reader& r = *reader_;
    try {
        switch (code) {
        case 0: r.openCTM(nameIn(p, n)); break;
        case 1: {
            std::string name;
            r.getNextCTMName(name);
            putText(out, name);
            break;
        }
        case 2: put32(out, uint32_t(r.getBandRecordCount())); break;
        case 4: {
            std::string name;
            r.getCTMName(name);
            putText(out, name);
            break;
        }
        case 5: putF64(out, r.getWestGeoCoord(nameIn(p, n))); break;
        case 6: putF64(out, r.getSouthGeoCoord(nameIn(p, n))); break;
        case 7: put32(out, uint32_t(r.getProjection(nameIn(p, n)))); break;
        case 8: put32(out, uint32_t(r.getUTMzone(nameIn(p, n)))); break;
        case 9: {
            std::string datum;
            r.getDatum(datum, nameIn(p, n));
            putText(out, datum);
            break;
        }
        case 10: put32(out, uint32_t(r.getExtraDataSize())); break;
        case 11:
            out.resize(size_t(r.getExtraDataSize()));
            r.getExtraData(out.data());
            break;
        // Ten words (40 bytes) describe the band, then each layer takes a 32-byte id and 14 words,
        // 88 bytes together: two layers make 40 + 176 = 216 bytes. A band without layers gets an
        // empty body.
        case 20: {
            const int band = int32At(0);
            ++bandRecords_;
            const int count = r.getBandLayerCount(band);
            if (count <= 0) break;
            put32(out, uint32_t(count));
            float res = r.getBandBaseResolution(band);
            uint32_t resBits;
            std::memcpy(&resBits, &res, 4);
            put32(out, resBits);
            put32(out, uint32_t(r.getBandCompression(band)));
            put32(out, uint32_t(r.getBandImageMode(band)));
            put32(out, uint32_t(r.getBandReserved(band)));
            put32(out, uint32_t(r.getBandMaxQuality(band)));
            put32(out, uint32_t(r.getBandMinQuality(band)));
            put32(out, uint32_t(r.getBandMaxBlockSize(band)));
            put32(out, 0);
            put32(out, 0);
            for (int k = 0; k < count; ++k) {
                const LayerRecord& l = r.getLayerID(band, k);
                out.insert(out.end(), l.id, l.id + 32);
                for (int32_t v : {l.left, l.top, l.right, l.bottom, l.quality, l.widthInBlocks, l.heightInBlocks,
                                  l.blockDimX, l.blockDimY, l.bandIndex, 0, 0, 0, 0})
                    put32(out, uint32_t(v));
            }
            break;
        }
        case 22: {
            int32_t rect[4];
            r.getLayerRect(int32At(0), int32At(4), rect);
            for (int32_t v : rect) put32(out, uint32_t(v));
            break;
        }
        case 28: {
            int32_t length = 0;
            const uint8_t* block =
                r.readBlock(int32At(0), BlockKey::fromHalves(uint32_t(int32At(4)), uint32_t(int32At(8))), length);
            if (length > 0) out.assign(block, block + length);
            break;
        }
        case 29: put32(out, uint32_t(r.getLayerBandIndex(int32At(0), int32At(4)))); break;
        default: break;
        }
    } catch (const std::exception& e) {
        log(std::string("command ") + std::to_string(code) + ": " + e.what());
        // Drops what was written before the throw, so the client gets an empty body under a normal
        // head rather than half an answer.
        out.clear();
    }
    return out;
}

void BlockServer::requestLoop(net::Handle request) {
    uint8_t entry[12];
    while (readAll(request, entry, 12, stop_, 1 << 30)) {
        const uint32_t low = plat::le::get32(entry), high = plat::le::get32(entry + 4);
        const int32_t channel = int32_t(plat::le::get32(entry + 8));
        // A key of all ones with channel 0 only keeps the connection alive; it must be caught
        // here, as channel 0 would pass the range test below.
        if (low == 0xFFFFFFFFu && high == 0xFFFFFFFFu && channel == 0) {
            ++keepAlives_;
            continue;
        }
        ++entries_;
        if (channel >= 0 && channel < Reader::kBands) serveBlock(channel, low, high);
    }
}

// The datagram holds channel, zero, key low, key high, then the block. The echoed channel and key
// let the client match datagrams, which may arrive out of order or not at all.
void BlockServer::serveBlock(int channel, uint32_t low, uint32_t high) {
    std::vector<uint8_t> d;
    put32(d, uint32_t(channel));
    put32(d, 0);
    put32(d, low);
    put32(d, high);
    {
        std::lock_guard<std::mutex> lock(readerLock_);
        try {
            int32_t length = 0;
            const uint8_t* block = reader_->readBlock(channel, BlockKey::fromHalves(low, high), length);
            if (length > kMaxBlockData) {
                log("block " + std::to_string(channel) + "/" + std::to_string(BlockKey::fromHalves(low, high)) + " of " +
                    std::to_string(length) + " bytes cannot travel in one datagram");
                return;
            }
            // With no data the 16-byte head still goes out alone.
            if (length > 0) d.insert(d.end(), block, block + length);
        } catch (const std::exception& e) {
            log(std::string("block request: ") + e.what());
            return;
        }
    }
    // readerLock_ is already released here, so a slow send does not hold up commands on the other
    // thread.
    std::lock_guard<std::mutex> lock(dataLock_);
    if (data_ != net::kInvalid && net::send(data_, d.data(), int(d.size())) == int(d.size())) ++served_;
}
