#include "TerrainStream/BlockRetrieverLocal.h"

#include <cstring>
#include <thread>

#include "TerrainStream/BlockKey.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/BlockRetrieverLocal";
}  // namespace

using plat::thread::Priority;

BlockRetrieverLocal::BlockRetrieverLocal(Reader& reader, CTM& owner) : BlockRetriever(owner), reader_(reader) {}

BlockRetrieverLocal::~BlockRetrieverLocal() { stopThread(); }

void BlockRetrieverLocal::stopThread() {
    stop_ = true;
    queued_.set();
    {
        std::lock_guard<std::mutex> run(runLock_);
    }
    thread_.join();
}

void BlockRetrieverLocal::openCTM(const std::string& name) {
    {
        // The owner is not ready while it opens: once the read in hand is done the thread only
        // waits, touching neither queue nor cache, so one thread serves every database opened
        // (a thread started and joined per open cost more than a small database's open).
        std::lock_guard<std::mutex> between(workLock_);
        std::lock_guard<std::recursive_mutex> lock(readerLock_);
        reader_.openCTM(name);
    }
    {
        std::lock_guard<std::mutex> lock(priorityLock_);
        priorityKnown_ = false;  // the thread's first adjustment after the open always sets
        thread_.setPriority(Priority::Lowest);
    }
    if (thread_.running()) return;
    stopThread();  // joins a thread that has left its loop
    stop_ = false;
    if (!thread_.start([this] { readingThread(); })) STREAM_RAISE("error executing reading thread");
}

void BlockRetrieverLocal::readingThread() {
    std::lock_guard<std::mutex> run(runLock_);
    while (!stop_) {
        try {
            adjustPriority();
            std::unique_lock<std::mutex> work(workLock_);
            int channel = 0;
            uint64_t key = 0;
            if (!owner_.ready() || !takeRequest(channel, key)) {
                work.unlock();
                // Idle until keys are queued, the database is ready or the thread is stopped:
                // each of those sets the event, so no poll is needed.
                queued_.wait();
                continue;
            }
            int32_t length = 0;
            readBlock(channel, BlockKey::low(key), BlockKey::high(key), nullptr, length);
        } catch (const std::exception&) {
            // A lost request: the block is asked for again when a pivot next wants it.
        }
    }
}

void BlockRetrieverLocal::getNextCTMName(std::string& name) { reader_.getNextCTMName(name); }
int32_t BlockRetrieverLocal::getBandRecordCount() { return reader_.getBandRecordCount(); }
bool BlockRetrieverLocal::isBandPresent(int band) { return reader_.isBandPresent(band); }
void BlockRetrieverLocal::getCTMName(std::string& name) { reader_.getCTMName(name); }
double BlockRetrieverLocal::getWestGeoCoord(const std::string& ctm) { return reader_.getWestGeoCoord(ctm); }
double BlockRetrieverLocal::getSouthGeoCoord(const std::string& ctm) { return reader_.getSouthGeoCoord(ctm); }
int32_t BlockRetrieverLocal::getProjection(const std::string& ctm) { return reader_.getProjection(ctm); }
int32_t BlockRetrieverLocal::getUTMzone(const std::string& ctm) { return reader_.getUTMzone(ctm); }
void BlockRetrieverLocal::getDatum(std::string& datum, const std::string& ctm) { reader_.getDatum(datum, ctm); }
int32_t BlockRetrieverLocal::getExtraDataSize() { return reader_.getExtraDataSize(); }
int32_t BlockRetrieverLocal::getExtraData(uint8_t* dst) { return reader_.getExtraData(dst); }
int32_t BlockRetrieverLocal::getBandLayerCount(int band) { return reader_.getBandLayerCount(band); }
float BlockRetrieverLocal::getBandBaseResolution(int band) { return reader_.getBandBaseResolution(band); }
int32_t BlockRetrieverLocal::getBandMaxBlockSize(int band) { return reader_.getBandMaxBlockSize(band); }
int32_t BlockRetrieverLocal::getBandCompression(int band) { return reader_.getBandCompression(band); }
int32_t BlockRetrieverLocal::getBandImageMode(int band) { return reader_.getBandImageMode(band); }
int32_t BlockRetrieverLocal::getBandReserved(int band) { return reader_.getBandReserved(band); }
int32_t BlockRetrieverLocal::getBandMaxQuality(int band) { return reader_.getBandMaxQuality(band); }
int32_t BlockRetrieverLocal::getBandMinQuality(int band) { return reader_.getBandMinQuality(band); }
const LayerRecord& BlockRetrieverLocal::getLayerID(int band, int layer) { return reader_.getLayerID(band, layer); }
void BlockRetrieverLocal::getLayerRect(int band, int layer, int32_t rect[4]) { reader_.getLayerRect(band, layer, rect); }
int32_t BlockRetrieverLocal::getLayerQuality(int band, int layer) { return reader_.getLayerQuality(band, layer); }
int32_t BlockRetrieverLocal::getLayerBlockDimX(int band, int layer) { return reader_.getLayerBlockDimX(band, layer); }
int32_t BlockRetrieverLocal::getLayerBlockDimY(int band, int layer) { return reader_.getLayerBlockDimY(band, layer); }
int32_t BlockRetrieverLocal::getLayerWidthInBlocks(int band, int layer) {
    return reader_.getLayerWidthInBlocks(band, layer);
}
int32_t BlockRetrieverLocal::getLayerHeightInBlocks(int band, int layer) {
    return reader_.getLayerHeightInBlocks(band, layer);
}
int32_t BlockRetrieverLocal::getLayerBandIndex(int band, int layer) { return reader_.getLayerBandIndex(band, layer); }

void BlockRetrieverLocal::readBlock(int channel, int layer, int column, int row, uint8_t* dst, int32_t& length) {
    std::lock_guard<std::recursive_mutex> lock(readerLock_);
    const uint8_t* block = reader_.readBlock(channel, layer, column, row, length);
    if (length > 0) std::memcpy(dst, block, size_t(length));
}

void BlockRetrieverLocal::readBlock(int channel, uint32_t keyLow, uint32_t keyHigh, uint8_t* dst, int32_t& length) {
    std::lock_guard<std::recursive_mutex> lock(readerLock_);
    const uint64_t key = BlockKey::fromHalves(keyLow, keyHigh);
    const uint8_t* block = reader_.readBlock(channel, key, length);
    if (dst) {
        if (length > 0) std::memcpy(dst, block, size_t(length));
        return;
    }
    // The band's read buffer is shared with every read of the band: store under the reader lock.
    storeInSecondaryCache(channel, key, block, length);
}

Priority BlockRetrieverLocal::priorityForLoad(int w) {
    if (w < 5) return Priority::Lowest;
    if (w < 20) return Priority::BelowNormal;
    if (w < 50) return Priority::Normal;
    if (w < 80) return Priority::AboveNormal;
    return Priority::Highest;
}

void BlockRetrieverLocal::adjustPriority() {
    const Priority level = priorityForLoad(owner_.getPendingLoad());
    std::lock_guard<std::mutex> lock(priorityLock_);
    if (priorityKnown_ && level == remembered_) return;
    thread_.setPriority(level);
    remembered_ = level;
    priorityKnown_ = true;
    ++priorityChanges_;
}

void BlockRetrieverLocal::setThreadPriority(Priority p) {
    std::lock_guard<std::mutex> lock(priorityLock_);
    thread_.setPriority(p);
}

Priority BlockRetrieverLocal::threadPriority() {
    std::lock_guard<std::mutex> lock(priorityLock_);
    return thread_.priority();
}

void BlockRetrieverLocal::drainQueue() {
    setThreadPriority(Priority::TimeCritical);
    // Without a running thread (no CTM open yet) or while the database is not ready (an open
    // failed) nothing would ever drain.
    while (owner_.getPendingCount() > 0 && thread_.running() && !stop_ && owner_.ready()) {
        queued_.set();
        std::this_thread::yield();
    }
    setThreadPriority(Priority::Lowest);
}
