#pragma once
// One kind of block data of the open terrain: its layers sorted coarsest first, the table from
// level to layer, its caches and predictor. DEMChannel and ImageChannel fill in the caches.
#include <cstdint>
#include <memory>
#include <vector>

#include "TerrainStream/BlockRequest.h"
#include "TerrainStream/ChannelLayer.h"
#include "TerrainStream/PivotRecord.h"

class CTM;
class Cache;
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
    virtual void createCaches() = 0;
    virtual void createFallback() = 0;
    virtual int fallbackBlockSize() = 0;
    virtual void destroyCaches() = 0;
    virtual void setFrame(int frame) = 0;
    virtual void initLayers(int count) = 0;
    virtual void flushCaches() = 0;
    virtual void selectSubBlock(BlockRequest&, int) {}
    virtual void setForceAllocation(bool flag) = 0;

    // Called by CTM::openCTM under its lock: layers and level table from the retriever.
    void load();
    void buildLevelTable();
    void newFrame(int frame);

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

protected:
    BlockRetriever& retriever() const;
    void sortLayers();
    // Fills what both layer forms take from the database: index, level, rectangle, band, size in blocks.
    void readLayerGeometry(ChannelLayer& l, int i, float resolution) const;

    CTM& owner_;
    int id_;
    bool hasData_ = false;
    int maxLevel_ = 0, minLevel_ = 0;
    int frameLowLevel_ = 10000, frameHighLevel_ = 0;
    bool fallbackEnabled_ = false;
    std::vector<ChannelLayer> layers_;
    int frame_ = 0;
    int lastFrame_ = -1;
    int storageMode_ = 0;
    int compression_ = 0;
    int levelTable_[kLevels];
};
