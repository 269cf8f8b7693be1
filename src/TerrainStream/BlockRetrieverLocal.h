#pragma once
// The retriever over the local database reader and its CTM files, with one reading thread
// that drains the request queue into the channels' caches. Lock order: reader lock, then a
// cache's lock, then the CTM lock; the thread holds its run lock for its whole loop.
#include <atomic>
#include <mutex>

#include "TerrainStream/BlockRetriever.h"
#include "platform/thread.h"

class Reader;

class BlockRetrieverLocal : public BlockRetriever {
public:
    BlockRetrieverLocal(Reader& reader, CTM& owner);
    ~BlockRetrieverLocal() override;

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
    void drainQueue() override;
    void adjustPriority() override;

    Reader& reader() { return reader_; }
    // Sets the stop flag and waits until the reading thread has left its loop.
    void stopThread();
    bool threadRunning() const { return thread_.running(); }
    plat::thread::Priority threadPriority();
    // How often adjustPriority changed the thread's priority.
    int priorityChanges() const { return priorityChanges_; }
    static plat::thread::Priority priorityForLoad(int weightedLoad);

private:
    void readingThread();
    void setThreadPriority(plat::thread::Priority p);

    std::recursive_mutex readerLock_;
    Reader& reader_;
    std::mutex runLock_;
    std::mutex workLock_;  // held by the thread while it serves a request; an open waits on it
    plat::thread::Thread thread_;
    std::mutex priorityLock_;  // the thread and the caller both set the priority
    bool priorityKnown_ = false;
    plat::thread::Priority remembered_ = plat::thread::Priority::Lowest;
    std::atomic<int> priorityChanges_{0};
};
