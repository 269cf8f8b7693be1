#pragma once
// The retriever over a terrain block server: a control connection for the database facts and
// synchronous reads, a request connection a sender thread streams batches of queued keys on,
// and a datagram socket a receiver thread takes one block a datagram from into the channels'
// secondary caches. Integers on every connection are 32-bit little-endian.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/Reader.h"
#include "platform/thread.h"

class TcpSocket;
class UdpSocket;

namespace remoteblocks {

constexpr int kPayload = 32768;           // command and answer payloads
constexpr int kBandRecordBytes = 22568;   // 40 + 256 layer records of 88
constexpr int kLayerRecordBytes = 88;
constexpr int kMaxLayers = 256;
constexpr int kDatagramBytes = 10240;     // one more than the largest block datagram
constexpr int kDatagramHeader = 16;
constexpr int kEntryBytes = 12;
constexpr int kBatchEntries = 41;
constexpr int kHelloBytes = 12;

// One answer frame from `receive` (a single receive of at most n bytes into p: the count, or
// -1 / 0 on failure): the payload length, -1 when a receive failed, -2 when the header
// announces a payload outside 0..32768. The frame holds 8 + 32768 bytes.
template <class Receive>
int readAnswer(uint8_t* frame, Receive&& receive);

// A server band record into a band table (layers sized to the layer count). False when the
// record cannot describe a band the channels could use: more layers than the bytes hold or
// than 256, a block size outside 0..32768, a layer without block dimensions.
bool decodeBandRecord(const uint8_t* record, int size, BandTable& out);

// The header of a block datagram; false when it is shorter than its header.
bool decodeDatagram(const uint8_t* datagram, int size, int& channel, uint64_t& key);

// A text answer: up to its first zero byte or the payload's end.
std::string answerText(const uint8_t* payload, int size);

}  // namespace remoteblocks

class BlockRetrieverRemote : public BlockRetriever {
public:
    // Connects to the server (a dotted IPv4 number) and makes the hello; no thread runs yet.
    BlockRetrieverRemote(const std::string& serverAddress, CTM& owner);
    ~BlockRetrieverRemote() override;

    void clearStop() override { stop_ = false; }
    void openCTM(const std::string& name) override;
    void getNextCTMName(std::string& name) override;
    int32_t getBandRecordCount() override;
    bool isBandPresent(int band) override;
    void getCTMName(std::string& name) override;
    double getWestGeoCoord(const std::string& ctm) override;
    double getSouthGeoCoord(const std::string& ctm) override;
    int32_t getProjection(const std::string& ctm) override;
    int32_t getUTMzone(const std::string& ctm) override;
    void getDatum(std::string& datum, const std::string& ctm) override;
    int32_t getExtraDataSize() override;
    int32_t getExtraData(uint8_t* dst) override;
    int32_t getBandLayerCount(int band) override;
    float getBandBaseResolution(int band) override;
    int32_t getBandMaxBlockSize(int band) override;
    int32_t getBandCompression(int band) override;
    int32_t getBandImageMode(int band) override;
    int32_t getBandReserved(int band) override;
    int32_t getBandMaxQuality(int band) override;
    int32_t getBandMinQuality(int band) override;
    const LayerRecord& getLayerID(int band, int layer) override;
    void getLayerRect(int band, int layer, int32_t rect[4]) override;
    int32_t getLayerQuality(int band, int layer) override;
    int32_t getLayerBlockDimX(int band, int layer) override;
    int32_t getLayerBlockDimY(int band, int layer) override;
    int32_t getLayerWidthInBlocks(int band, int layer) override;
    int32_t getLayerHeightInBlocks(int band, int layer) override;
    int32_t getLayerBandIndex(int band, int layer) override;
    void readBlock(int channel, int layer, int column, int row, uint8_t* dst, int32_t& length) override;
    void readBlock(int channel, uint32_t keyLow, uint32_t keyHigh, uint8_t* dst, int32_t& length) override;
    void drainQueue() override {}
    void adjustPriority() override;

    // How long the hello and each answer may take; 60 s, shorter in tests.
    static void setWaitSeconds(int seconds);
    bool receiverRunning() const { return receiver_.running(); }
    bool senderRunning() const { return sender_.running(); }
    int32_t inFlight() const { return inFlight_; }
    int batchesSent() const { return batchesSent_; }
    uint16_t dataPort() const;

private:
    // Sends the frame's command with an n-byte payload, receives its answer into the frame;
    // the answer's payload length.
    int exchange(int32_t code, int n);
    int exchangeExpecting(int32_t code, int n, int expected);
    int putName(const std::string& name);
    int32_t answerInt();
    void stopWorkers();
    void senderThread();
    void receiverThread();
    bool sendBatch();
    const BandTable* band(int band) const;
    const LayerRecord* layer(int band, int layer) const;

    std::mutex batchLock_;
    std::string serverAddress_;
    std::vector<uint8_t> frame_;  // code, length, payload
    uint8_t batch_[(remoteblocks::kBatchEntries + 1) * remoteblocks::kEntryBytes] = {};
    int batchBytes_ = 0;
    std::vector<uint8_t> datagram_;
    std::mutex receiverRun_, senderRun_;
    std::unique_ptr<TcpSocket> control_;
    std::unique_ptr<UdpSocket> data_;
    std::unique_ptr<TcpSocket> request_;
    plat::thread::Thread receiver_, sender_;
    std::atomic<int32_t> inFlight_{0};
    std::atomic<int> batchesSent_{0};
    BandTable bands_[Reader::kBands];
};

template <class Receive>
int remoteblocks::readAnswer(uint8_t* frame, Receive&& receive) {
    int have = 0;
    while (have < 8) {
        const int r = receive(frame + have, 8 - have);
        if (r <= 0) return -1;
        have += r;
    }
    const int32_t m = int32_t(uint32_t(frame[4]) | uint32_t(frame[5]) << 8 | uint32_t(frame[6]) << 16 |
                              uint32_t(frame[7]) << 24);
    if (m < 0 || m > kPayload) return -2;
    // Exactly the answer: what follows it belongs to no command.
    while (have < 8 + m) {
        const int r = receive(frame + have, 8 + m - have);
        if (r <= 0) return -1;
        have += r;
    }
    return m;
}
