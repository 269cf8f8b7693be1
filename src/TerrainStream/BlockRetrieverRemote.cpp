/*
 * Fetches database facts and blocks from a block server over three sockets. Commands and their
 * answers share the control connection and the buffer frame_, one exchange at a time; queued block
 * requests leave in batches over a second TCP connection, and their blocks return as datagrams.
 * The constructor connects, then openCTM opens a database, loads its band tables and starts two
 * threads. The sender moves keys from the owner's queue to the server, the receiver puts arriving
 * blocks into the secondary caches, and inFlight_ is counted up by one and down by the other.
 * Whichever thread ends first sets stop_, which ends the other.
 */
#include "TerrainStream/BlockRetrieverRemote.h"

#include <chrono>
#include <cstring>

#include "TerrainStream/BlockKey.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/Socket.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamException.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/time.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/BlockRetrieverRemote";
constexpr int kKeepAliveSeconds = 60;
// The receiver's receives end this often, so a stop or a re-open never waits on a silent server.
constexpr int kReceiveTimeoutMs = 1000;

// Read afresh at the start of each exchange, so a change through setWaitSeconds applies from the
// next one on.
std::atomic<int> g_waitSeconds{60};

// Low byte first on any host: 0x01020304 is written as 04 03 02 01.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The level adjustPriority last set, shared by every remote retriever as one process value.
std::atomic<int> g_receiverLevel{-1};
}  // namespace

using plat::thread::Priority;
using namespace remoteblocks;

// An absent band is a success with an empty table; false means a malformed record. The table is
// built aside in t and moved to out only after every check, so a refused record leaves out empty.
bool remoteblocks::decodeBandRecord(const uint8_t* record, int size, BandTable& out) {
    out = BandTable();
    out.maxQuality = out.minQuality = 0;
    if (size <= 0) return true;  // an empty answer: the band is absent
    // A short answer is padded with zeros and a long one cut, so the fixed offsets below stay
    // inside r.
    uint8_t r[kBandRecordBytes] = {};
    std::memcpy(r, record, size_t(std::min(size, kBandRecordBytes)));
    const int32_t count = int32_t(plat::le::get32(r));
    if (count <= 0) return true;
    // The layer records follow a 40-byte head. The count must be covered by bytes that really
    // arrived: a 20-byte answer that claims one layer leaves held at 0 and is refused, instead of
    // yielding a layer made of padding.
    const int held = (std::min(size, kBandRecordBytes) - 40) / kLayerRecordBytes;
    if (count > kMaxLayers || count > held) return false;
    BandTable t;
    t.layerCount = count;
    t.baseResolution = plat::le::getF32(r + 4);
    t.compression = int32_t(plat::le::get32(r + 8));
    t.imageMode = int32_t(plat::le::get32(r + 12));
    t.reserved = int32_t(plat::le::get32(r + 16));
    t.maxQuality = int32_t(plat::le::get32(r + 20));
    t.minQuality = int32_t(plat::le::get32(r + 24));
    t.maxBlockSize = int32_t(plat::le::get32(r + 28));
    // A block has to fit the payload of one answer, since frame_ holds no more than that after its
    // 8-byte head.
    if (t.maxBlockSize < 0 || t.maxBlockSize > kPayload) return false;
    t.layers.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
        const uint8_t* e = r + 40 + k * kLayerRecordBytes;
        LayerRecord& l = t.layers[size_t(k)];
        std::memcpy(l.id, e, 32);
        l.left = int32_t(plat::le::get32(e + 32));
        l.top = int32_t(plat::le::get32(e + 36));
        l.right = int32_t(plat::le::get32(e + 40));
        l.bottom = int32_t(plat::le::get32(e + 44));
        l.quality = int32_t(plat::le::get32(e + 48));
        l.widthInBlocks = int32_t(plat::le::get32(e + 52));
        l.heightInBlocks = int32_t(plat::le::get32(e + 56));
        l.blockDimX = int32_t(plat::le::get32(e + 60));
        l.blockDimY = int32_t(plat::le::get32(e + 64));
        l.bandIndex = int32_t(plat::le::get32(e + 68));
        // One bad layer refuses the whole band. A grid of zero blocks is accepted, a block without
        // samples is not.
        if (l.blockDimX <= 0 || l.blockDimY <= 0 || l.widthInBlocks < 0 || l.heightInBlocks < 0) return false;
    }
    out = std::move(t);
    return true;
}

// The channel is at offset 0 and the key halves at 8 and 12; bytes 4 to 7 are not read. A datagram
// of just the header passes, as a block of length 0.
bool remoteblocks::decodeDatagram(const uint8_t* d, int size, int& channel, uint64_t& key) {
    if (size < kDatagramHeader) return false;
    channel = int32_t(plat::le::get32(d));
    key = BlockKey::fromHalves(plat::le::get32(d + 8), plat::le::get32(d + 12));
    return true;
}

// The text ends at the first zero byte, or at size when there is none: the bytes 'A', 'B', 0, 'C'
// give "AB". A negative size gives an empty string.
std::string remoteblocks::answerText(const uint8_t* payload, int size) {
    const void* zero = std::memchr(payload, 0, size_t(std::max(size, 0)));
    return std::string(reinterpret_cast<const char*>(payload),
                       zero ? size_t(static_cast<const uint8_t*>(zero) - payload) : size_t(std::max(size, 0)));
}

void BlockRetrieverRemote::setWaitSeconds(int seconds) { g_waitSeconds = seconds; }

// The order of the handshake matters. The data socket is bound before the hello, because the hello
// tells the server its local port; the data and request sockets connect only after the answer,
// because the answer names the ports to connect to. Any failure throws, so a constructed object is
// connected, but no thread runs before openCTM.
BlockRetrieverRemote::BlockRetrieverRemote(const std::string& serverAddress, CTM& owner)
    : BlockRetriever(owner), serverAddress_(serverAddress), frame_(8 + kPayload), datagram_(kDatagramBytes) {
    stop_ = false;
    auto fail = [] { STREAM_RAISE(std::string(socketLastErrorText()) + "\n"); };
    if (!socketStartup()) fail();
    control_ = std::make_unique<TcpSocket>();
    control_->setOptions();
    if (control_->bind(0) != 0) fail();
    request_ = std::make_unique<TcpSocket>();
    if (!request_->isValid() || request_->bind(0) != 0) fail();
    data_ = std::make_unique<UdpSocket>();
    if (!data_->isValid() || data_->bind(0) != 0) fail();
    data_->setReceiveTimeout(kReceiveTimeoutMs);

    const char* ini = streamIniPath().c_str();
    const int32_t speed = int32_t(plat::ini::getInt("Network", "Connection speed", 64000, ini));
    const int32_t delay = int32_t(plat::ini::getInt("Network", "Delay", 100, ini));
    const int32_t port = int32_t(plat::ini::getInt("Network", "Port", 2010, ini));

    const char* address = serverAddress_.c_str();
    if (control_->connect(uint16_t(port), address) != 0) fail();
    // Sent as local UDP port, speed and delay, 32 bits each. The answer overwrites the same
    // buffer, with the server's UDP port at offset 0 and its TCP port at 4.
    uint8_t hello[kHelloBytes];
    put32(hello, data_->localPort());
    put32(hello + 4, uint32_t(speed));
    put32(hello + 8, uint32_t(delay));
    const int wait = g_waitSeconds;
    int r = control_->sendWithin(hello, kHelloBytes, wait);
    if (r == -1 || r == 0) fail();
    // Completed when the system hands the answer over in pieces.
    int have = 0;
    while (have < kHelloBytes) {
        r = control_->receiveWithin(hello + have, kHelloBytes - have, wait);
        if (r == -1 || r == 0) fail();
        have += r;
    }
    const uint16_t udpPort = uint16_t(plat::le::get32(hello));
    const uint16_t tcpPort = uint16_t(plat::le::get32(hello + 4));
    if (data_->connect(udpPort, address) != 0) fail();
    if (request_->connect(tcpPort, address) != 0) fail();
}

BlockRetrieverRemote::~BlockRetrieverRemote() {
    // The sockets are woken before the threads are waited for and closed after: a handle is
    // never closed under a thread still using it.
    stop_ = true;
    queued_.set();
    for (Socket* s : {static_cast<Socket*>(request_.get()), static_cast<Socket*>(data_.get()),
                      static_cast<Socket*>(control_.get())})
        if (s) s->interrupt();
    stopWorkers();
    request_.reset();
    data_.reset();
    control_.reset();
    plat::net::cleanup();
}

// Each loop holds its run lock from start to end, so taking that lock here waits until the loop is
// over. The event wakes a sender that is idle; the receiver sees stop_ at the latest when its
// current receive times out.
void BlockRetrieverRemote::stopWorkers() {
    stop_ = true;
    queued_.set();
    {
        std::lock_guard<std::mutex> run(receiverRun_);
    }
    receiver_.join();
    {
        std::lock_guard<std::mutex> run(senderRun_);
    }
    sender_.join();
}

uint16_t BlockRetrieverRemote::dataPort() const { return data_->localPort(); }

// Sends a command whose n payload bytes the caller has already put at frame_ + 8, and returns the
// length of the answer's payload, which then lies at the same place. The answer overwrites the
// arguments, and the next exchange overwrites the answer, so results must be copied out first. No
// lock is taken here: calls must not overlap.
int BlockRetrieverRemote::exchange(int32_t code, int n) {
    put32(frame_.data(), uint32_t(code));
    put32(frame_.data() + 4, uint32_t(n));
    int sent = 0;
    // One send may take only part of the frame, so the 8 head bytes and the payload go out in as
    // many pieces as needed.
    while (sent < n + 8) {
        const int r = control_->send(frame_.data() + sent, n + 8 - sent);
        if (r == -1 || r == 0) STREAM_RAISE(socketLastErrorText());
        sent += r;
    }
    const int wait = g_waitSeconds;
    const int m = readAnswer(frame_.data(), [&](uint8_t* p, int k) { return control_->receiveWithin(p, k, wait); });
    if (m == -1) STREAM_RAISE(socketLastErrorText());
    if (m == -2) {
        // The rest of so long an answer would be read as the next answers: the connection is done.
        control_->interrupt();
        STREAM_RAISE("answer to command " + std::to_string(code) + " longer than " + std::to_string(kPayload) +
                     " bytes");
    }
    return m;
}

// For answers of a fixed size. With any other length the caller would decode bytes left in frame_
// by the request or an earlier answer.
int BlockRetrieverRemote::exchangeExpecting(int32_t code, int n, int expected) {
    const int m = exchange(code, n);
    if (m != expected) STREAM_RAISE(socketLastErrorText());
    return m;
}

// Names are cut to kPayload - 1 bytes so that the terminator still fits. The returned payload
// length includes it: "abc" gives 4.
int BlockRetrieverRemote::putName(const std::string& name) {
    const size_t n = std::min(name.size(), size_t(kPayload - 1));
    std::memcpy(frame_.data() + 8, name.data(), n);
    frame_[8 + n] = 0;
    return int(n + 1);
}

int32_t BlockRetrieverRemote::answerInt() { return int32_t(plat::le::get32(frame_.data() + 8)); }

// The workers are stopped first, so none stores blocks while the database changes. All band tables
// are then loaded at once, which lets most getters answer from memory instead of by a round trip.
// If a step throws before the threads start, the retriever stays stopped.
void BlockRetrieverRemote::openCTM(const std::string& name) {
    stopWorkers();
    exchange(0, putName(name));
    for (int b = 0; b < Reader::kBands; ++b) {
        // Written anew for every band, because the previous answer has overwritten it.
        put32(frame_.data() + 8, uint32_t(b));
        const int m = exchange(20, 4);
        if (!decodeBandRecord(frame_.data() + 8, m, bands_[b])) {
            bands_[b] = BandTable();
            STREAM_RAISE("band record " + std::to_string(b) + " from the server is in a wrong format");
        }
    }
    // Reset while no thread runs. stop_ has to be false before the starts, or both loops would end
    // at once, and the level of -1 matches no priority, so the next adjustPriority sets one. The
    // receiver starts before the sender, so it is there when the first blocks come back.
    inFlight_ = 0;
    stop_ = false;
    g_receiverLevel = -1;
    receiver_.setPriority(Priority::Highest);
    if (!receiver_.start([this] { receiverThread(); })) STREAM_RAISE("error executing receiver thread");
    sender_.setPriority(Priority::Normal);
    if (!sender_.start([this] { senderThread(); })) STREAM_RAISE("error executing sender thread");
}

void BlockRetrieverRemote::getNextCTMName(std::string& name) {
    const int m = exchange(1, 0);
    name = answerText(frame_.data() + 8, m);
}

int32_t BlockRetrieverRemote::getBandRecordCount() {
    exchangeExpecting(2, 0, 4);
    return answerInt();
}

void BlockRetrieverRemote::getCTMName(std::string& name) {
    const int m = exchange(4, 0);
    name = answerText(frame_.data() + 8, m);
}

double BlockRetrieverRemote::getWestGeoCoord(const std::string& ctm) {
    exchangeExpecting(5, putName(ctm), 8);
    return plat::le::getF64(frame_.data() + 8);
}

double BlockRetrieverRemote::getSouthGeoCoord(const std::string& ctm) {
    exchangeExpecting(6, putName(ctm), 8);
    return plat::le::getF64(frame_.data() + 8);
}

int32_t BlockRetrieverRemote::getProjection(const std::string& ctm) {
    exchangeExpecting(7, putName(ctm), 4);
    return answerInt();
}

int32_t BlockRetrieverRemote::getUTMzone(const std::string& ctm) {
    exchangeExpecting(8, putName(ctm), 4);
    return answerInt();
}

void BlockRetrieverRemote::getDatum(std::string& datum, const std::string& ctm) {
    const int m = exchange(9, putName(ctm));
    datum = answerText(frame_.data() + 8, m);
}

int32_t BlockRetrieverRemote::getExtraDataSize() {
    exchangeExpecting(10, 0, 4);
    return answerInt();
}

int32_t BlockRetrieverRemote::getExtraData(uint8_t* dst) {
    // The callers' buffers hold the reader's largest tables.
    const int m = std::min(exchange(11, 0), Reader::kMaxExtraData);
    if (m > 0) std::memcpy(dst, frame_.data() + 8, size_t(m));
    return m;
}

// Null for a number out of range as well as for a band without layers, so the getters below need
// no check of their own. The pointer leads into bands_, which the next openCTM refills.
const BandTable* BlockRetrieverRemote::band(int b) const {
    return b >= 0 && b < Reader::kBands && bands_[b].layerCount > 0 ? &bands_[b] : nullptr;
}

const LayerRecord* BlockRetrieverRemote::layer(int b, int l) const {
    const BandTable* t = band(b);
    // Callers pass layers below the count; one beyond is answered as an absent band's.
    return t && l >= 0 && l < t->layerCount ? &t->layers[size_t(l)] : nullptr;
}

bool BlockRetrieverRemote::isBandPresent(int b) { return band(b) != nullptr; }
int32_t BlockRetrieverRemote::getBandLayerCount(int b) { return band(b) ? band(b)->layerCount : 0; }
float BlockRetrieverRemote::getBandBaseResolution(int b) { return band(b) ? band(b)->baseResolution : 0.0f; }
int32_t BlockRetrieverRemote::getBandMaxBlockSize(int b) { return band(b) ? band(b)->maxBlockSize : 0; }
int32_t BlockRetrieverRemote::getBandCompression(int b) { return band(b) ? band(b)->compression : 0; }
int32_t BlockRetrieverRemote::getBandImageMode(int b) { return band(b) ? band(b)->imageMode : 0; }
int32_t BlockRetrieverRemote::getBandReserved(int b) { return band(b) ? band(b)->reserved : 0; }
int32_t BlockRetrieverRemote::getBandMaxQuality(int b) { return band(b) ? band(b)->maxQuality : 0; }
int32_t BlockRetrieverRemote::getBandMinQuality(int b) { return band(b) ? band(b)->minQuality : 0; }

// A missing layer yields a shared default record. A found one is a reference into the band table,
// good only until the next openCTM.
const LayerRecord& BlockRetrieverRemote::getLayerID(int b, int l) {
    static const LayerRecord kNone;
    const LayerRecord* r = layer(b, l);
    return r ? *r : kNone;
}

// A layer missing from the tables is asked of the server, as in getLayerBandIndex; the other layer
// getters return a fixed default instead.
void BlockRetrieverRemote::getLayerRect(int b, int l, int32_t rect[4]) {
    if (const LayerRecord* r = layer(b, l)) {
        rect[0] = r->left, rect[1] = r->top, rect[2] = r->right, rect[3] = r->bottom;
        return;
    }
    put32(frame_.data() + 8, uint32_t(b));
    put32(frame_.data() + 12, uint32_t(l));
    exchangeExpecting(22, 8, 16);
    for (int i = 0; i < 4; ++i) rect[i] = int32_t(plat::le::get32(frame_.data() + 8 + 4 * i));
}

// -1 marks a missing layer, since 0 is a real quality, the finest.
int32_t BlockRetrieverRemote::getLayerQuality(int b, int l) { return layer(b, l) ? layer(b, l)->quality : -1; }
int32_t BlockRetrieverRemote::getLayerBlockDimX(int b, int l) { return layer(b, l) ? layer(b, l)->blockDimX : 0; }
int32_t BlockRetrieverRemote::getLayerBlockDimY(int b, int l) { return layer(b, l) ? layer(b, l)->blockDimY : 0; }
int32_t BlockRetrieverRemote::getLayerWidthInBlocks(int b, int l) {
    return layer(b, l) ? layer(b, l)->widthInBlocks : 0;
}
int32_t BlockRetrieverRemote::getLayerHeightInBlocks(int b, int l) {
    return layer(b, l) ? layer(b, l)->heightInBlocks : 0;
}

int32_t BlockRetrieverRemote::getLayerBandIndex(int b, int l) {
    if (const LayerRecord* r = layer(b, l)) return r->bandIndex;
    put32(frame_.data() + 8, uint32_t(b));
    put32(frame_.data() + 12, uint32_t(l));
    exchangeExpecting(29, 8, 4);
    return answerInt();
}

void BlockRetrieverRemote::readBlock(int channel, int l, int column, int row, uint8_t* dst, int32_t& length) {
    const uint64_t key = BlockKey::make(column, row, l);
    readBlock(channel, BlockKey::low(key), BlockKey::high(key), dst, length);
}

// Fetches one block at once over the control connection, past the queue and the sender thread, and
// blocks the caller until the answer is in. Without dst the block goes from frame_ into the
// channel's secondary cache.
void BlockRetrieverRemote::readBlock(int channel, uint32_t keyLow, uint32_t keyHigh, uint8_t* dst, int32_t& length) {
    put32(frame_.data() + 8, uint32_t(channel));
    put32(frame_.data() + 12, keyLow);
    put32(frame_.data() + 16, keyHigh);
    const int m = exchange(28, 12);
    const uint8_t* block = frame_.data() + 8;
    length = m;
    if (dst) {
        // The caller's buffer holds the band's largest block.
        if (m > getBandMaxBlockSize(channel))
            STREAM_RAISE("block of " + std::to_string(m) + " bytes larger than its band's largest");
        if (m > 0) std::memcpy(dst, block, size_t(m));
        return;
    }
    storeInSecondaryCache(channel, BlockKey::fromHalves(keyLow, keyHigh), block, m);
}

// The more blocks are awaited, the higher the receiver runs: 2 in flight give Normal, 3
// AboveNormal, 10 Highest.
void BlockRetrieverRemote::adjustPriority() {
    const int32_t n = inFlight_;
    const Priority level = n < 3 ? Priority::Normal : n < 10 ? Priority::AboveNormal : Priority::Highest;
    // Storing the new level and reading the former is one atomic step, so the thread's priority is
    // touched only on a change.
    if (g_receiverLevel.exchange(int(level)) == int(level)) return;
    receiver_.setPriority(level);
}

// The batch is emptied whether or not the send succeeds; on false the sender thread gives up.
bool BlockRetrieverRemote::sendBatch() {
    std::lock_guard<std::mutex> lock(batchLock_);
    const int r = request_->send(batch_, batchBytes_);
    batchBytes_ = 0;
    ++batchesSent_;
    return r != -1 && r != 0;
}

// Gathers requests into batches. A full batch leaves at once; otherwise the queue is emptied
// first, and two or more gathered entries then go out together. A lone entry waits for a second
// one, or until more than 60 seconds have passed since the last send.
void BlockRetrieverRemote::senderThread() {
    std::lock_guard<std::mutex> run(senderRun_);
    int64_t lastSend = plat::time::wallSeconds();
    {
        std::lock_guard<std::mutex> lock(batchLock_);
        batchBytes_ = 0;
    }
    while (!stop_) {
        int channel = 0;
        uint64_t key = 0;
        if (owner_.ready() && takeRequest(channel, key)) {
            bool full;
            {
                std::lock_guard<std::mutex> lock(batchLock_);
                uint8_t* e = batch_ + batchBytes_;
                // An entry is three 32-bit values: low key half, high key half, channel. It is
                // counted in flight before its batch leaves, so its block cannot be counted off by
                // the receiver first.
                put32(e, BlockKey::low(key));
                put32(e + 4, BlockKey::high(key));
                put32(e + 8, uint32_t(channel));
                batchBytes_ += kEntryBytes;
                ++inFlight_;
                full = batchBytes_ == kBatchEntries * kEntryBytes;
            }
            if (full) {
                if (!sendBatch()) break;
                lastSend = plat::time::wallSeconds();
            }
            // Back to the queue before a part-filled batch is considered, so a run of waiting keys
            // shares one send.
            continue;
        }
        int bytes;
        {
            std::lock_guard<std::mutex> lock(batchLock_);
            bytes = batchBytes_;
        }
        if (bytes < 2 * kEntryBytes && plat::time::wallSeconds() - lastSend <= kKeepAliveSeconds) {
            // Woken by new keys or a stop; the time-out brings the keep-alive round.
            queued_.wait(1000);
            continue;
        }
        // The keep-alive round: an entry whose key has all bits set, which stands for no block,
        // joins the batch. It goes out alone or beside the one waiting request, and is not counted
        // in flight.
        if (bytes < 2 * kEntryBytes) {
            std::lock_guard<std::mutex> lock(batchLock_);
            uint8_t* e = batch_ + batchBytes_;
            put32(e, 0xFFFFFFFFu);
            put32(e + 4, 0xFFFFFFFFu);
            put32(e + 8, 0);
            batchBytes_ += kEntryBytes;
        }
        if (!sendBatch()) break;
        lastSend = plat::time::wallSeconds();
    }
    // Also reached after a failed send; the receiver then leaves its loop too.
    stop_ = true;
}

void BlockRetrieverRemote::receiverThread() {
    std::lock_guard<std::mutex> run(receiverRun_);
    while (!stop_) {
        const int n = data_->receive(datagram_.data(), kDatagramBytes);
        if (n == -1 && socketLastError() == plat::net::kWouldBlock) continue;  // the receive time-out
        // A datagram that fills the whole buffer may have been cut short, so it ends the loop just
        // as an error does.
        if (n == -1 || n == 0 || n >= kDatagramBytes) break;
        int channel = 0;
        uint64_t key = 0;
        // While the database is not ready its caches are being sized: the block is dropped.
        if (decodeDatagram(datagram_.data(), n, channel, key) && owner_.ready()) {
            try {
                storeInSecondaryCache(channel, key, datagram_.data() + kDatagramHeader, n - kDatagramHeader);
            } catch (const StreamException&) {
                // The block is asked for again when a pivot next wants it.
            }
        }
        // Every datagram received counts, even one dropped above, as its request is no longer
        // under way.
        --inFlight_;
    }
    stop_ = true;
    // Wakes a sender waiting for keys, so that it sees stop_ now and not at its next time-out.
    queued_.set();
}
