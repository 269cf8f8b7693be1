#pragma once
// Where a CTM gets its database facts and its blocks: local files (BlockRetrieverLocal) or a
// block server. Bands are channels 0 to 6; layers count from 0 within their band.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/thread.h"

struct LayerRecord;
class CTM;

class BlockRetriever {
public:
    explicit BlockRetriever(CTM& owner) : owner_(owner) {}
    virtual ~BlockRetriever() = default;
    BlockRetriever(const BlockRetriever&) = delete;
    BlockRetriever& operator=(const BlockRetriever&) = delete;

    virtual void clearStop() = 0;
    virtual void openCTM(const std::string& name) = 0;
    virtual void getNextCTMName(std::string& name) = 0;
    virtual int32_t getBandRecordCount() = 0;
    virtual bool isBandPresent(int band) = 0;
    virtual void getCTMName(std::string& name) = 0;
    virtual double getWestGeoCoord(const std::string& ctm) = 0;
    virtual double getSouthGeoCoord(const std::string& ctm) = 0;
    virtual int32_t getProjection(const std::string& ctm) = 0;
    virtual int32_t getUTMzone(const std::string& ctm) = 0;
    virtual void getDatum(std::string& datum, const std::string& ctm) = 0;
    virtual int32_t getExtraDataSize() = 0;
    virtual int32_t getExtraData(uint8_t* dst) = 0;
    virtual int32_t getBandLayerCount(int band) = 0;
    virtual float getBandBaseResolution(int band) = 0;
    virtual int32_t getBandMaxBlockSize(int band) = 0;
    virtual int32_t getBandCompression(int band) = 0;
    virtual int32_t getBandImageMode(int band) = 0;
    virtual int32_t getBandReserved(int band) = 0;
    virtual int32_t getBandMaxQuality(int band) = 0;
    virtual int32_t getBandMinQuality(int band) = 0;
    virtual const LayerRecord& getLayerID(int band, int layer) = 0;
    virtual void getLayerRect(int band, int layer, int32_t rect[4]) = 0;
    virtual int32_t getLayerQuality(int band, int layer) = 0;
    virtual int32_t getLayerBlockDimX(int band, int layer) = 0;
    virtual int32_t getLayerBlockDimY(int band, int layer) = 0;
    virtual int32_t getLayerWidthInBlocks(int band, int layer) = 0;
    virtual int32_t getLayerHeightInBlocks(int band, int layer) = 0;
    virtual int32_t getLayerBandIndex(int band, int layer) = 0;
    // The block's stored bytes into dst (at least the band's largest block), its size into length.
    virtual void readBlock(int channel, int layer, int column, int row, uint8_t* dst, int32_t& length) = 0;
    // By key; with no dst the block goes into the channel's secondary cache.
    virtual void readBlock(int channel, uint32_t keyLow, uint32_t keyHigh, uint8_t* dst, int32_t& length) = 0;
    virtual void drainQueue() = 0;
    virtual void adjustPriority() = 0;

    CTM& owner() const { return owner_; }
    // Keys were queued: an idle worker thread looks at once instead of at its next time-out.
    void notifyQueued() { queued_.set(); }

protected:
    // Pops requests until one whose block its channel's secondary cache does not hold; false when
    // none is left.
    bool takeRequest(int& channel, uint64_t& key);
    // Into the channel's secondary cache; nothing for a channel without one.
    void storeInSecondaryCache(int channel, uint64_t key, const uint8_t* block, int32_t length);

    CTM& owner_;
    std::atomic<bool> stop_{false};
    plat::thread::Event queued_{false, false};
};
