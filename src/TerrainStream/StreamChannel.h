#pragma once
// One kind of block data of the open terrain: its layers sorted coarsest first, the table from
// level to layer, its caches and predictor. DEMChannel and ImageChannel fill in the caches.
#include <cstdint>
#include <memory>
#include <vector>

#include "TerrainStream/BlockPredictor.h"
#include "TerrainStream/BlockRequest.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/Cache.h"
#include "TerrainStream/ChannelLayer.h"
#include "TerrainStream/PivotRecord.h"

class CTM;
class BlockRetriever;

class StreamChannel {
public:
    static constexpr int kLevels = 16;

    StreamChannel(CTM& owner, int channelId);
    virtual ~StreamChannel();
    StreamChannel(const StreamChannel&) = delete;
    StreamChannel& operator=(const StreamChannel&) = delete;

    virtual void setCacheSizes(int compressedSlots, int decodedSlots) = 0;
    virtual void releaseTextures() {}
    virtual void restoreTextures() {}
    virtual void getBlocksData(int count, BlockRequest* requests, bool synchronous);
    virtual void resetCaches() = 0;
    // A slot's block is being replaced or freed (the cache's lock is held).
    virtual void onEvict(Cache&, uint64_t, uint8_t*) {}
    virtual void createCaches() = 0;
    virtual void createFallback() = 0;
    virtual int fallbackBlockSize() = 0;
    virtual void destroyCaches() = 0;
    virtual void setFrame(int frame) = 0;
    virtual void initLayers(int count) = 0;
    virtual void flushCaches() = 0;
    // Narrows a delivered block (request.block) to the part the request needs.
    virtual void selectSubBlock(BlockRequest&, int) {}
    virtual void setForceAllocation(bool flag) = 0;

    // Called by CTM::openCTM under its lock: layers and level table from the retriever.
    void load();
    void buildLevelTable();
    void newFrame(int frame);
    void setPredictor(std::unique_ptr<BlockPredictor> predictor) { predictor_ = std::move(predictor); }
    void enableFallback(bool flag);
    // One pivot's new state: the record's level lists are refilled where the prediction
    // changed; returns the change of its pending-key count.
    int updatePivot(const PivotRecord& state, CTMQueue::ChannelBlock& record);
    // True while a pivot of the queue predicts the block (read under the CTM lock).
    bool pivotWants(uint64_t key) const;

    int channelId() const { return id_; }
    bool hasData() const { return hasData_; }
    int maxLevel() const { return maxLevel_; }
    int minLevel() const { return minLevel_; }
    int layerCount() const { return int(layers_.size()); }
    const ChannelLayer& layer(int i) const { return layers_[size_t(i)]; }
    int levelTable(int level) const { return level >= 0 && level < kLevels ? levelTable_[level] : -1; }
    int storageMode() const { return storageMode_; }
    int compression() const { return compression_; }
    CTM& owner() const { return owner_; }
    BlockPredictor* predictor() const { return predictor_.get(); }
    Cache* primaryCache() const { return primary_; }
    Cache* secondaryCache() const { return secondary_; }
    Cache* fallbackCache() const { return fallback_.get(); }
    bool fallbackEnabled() const { return fallbackEnabled_; }
    int frameLowLevel() const { return frameLowLevel_; }
    int frameHighLevel() const { return frameHighLevel_; }

protected:
    BlockRetriever& retriever() const;
    void sortLayers();
    // The layer under (x, z) from levelTable[level] towards the coarsest; -1 when none.
    int findLayer(int level, float x, float z, uint64_t& key, int32_t& column, int32_t& row) const;
    // Fills what both layer forms take from the database: index, level, rectangle, band, size in blocks.
    void readLayerGeometry(ChannelLayer& l, int i, float resolution) const;

    CTM& owner_;
    int id_;
    bool hasData_ = false;
    int maxLevel_ = 0, minLevel_ = 0;
    int frameLowLevel_ = 10000, frameHighLevel_ = 0;
    Cache* primary_ = nullptr;    // looked up first
    Cache* secondary_ = nullptr;  // filled by the retrievers
    std::unique_ptr<Cache> fallback_;
    bool fallbackEnabled_ = false;
    std::unique_ptr<BlockPredictor> predictor_;
    int previousLowLevel_ = kLevels;
    std::vector<ChannelLayer> layers_;
    int frame_ = 0;
    int lastFrame_ = -1;
    int storageMode_ = 0;
    int compression_ = 0;
    int levelTable_[kLevels];
};
