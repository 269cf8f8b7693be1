#pragma once
// The channels whose blocks are used as stored or after LZO decompression: elevations (1),
// tiles (3), navaids (4), cities (5) and channel 6. One cache is both the primary and the
// secondary: the reading thread stores into it and the block is prepared as it enters.
#include <memory>

#include "TerrainStream/DEMprepAction.h"
#include "TerrainStream/StreamChannel.h"

class DEMChannel : public StreamChannel {
public:
    DEMChannel(CTM& owner, int channelId, int factor);
    ~DEMChannel() override;

    void setCacheSizes(int ignored, int count) override;
    void resetCaches() override;
    void onEvict(Cache& cache, uint64_t key, uint8_t* slot) override;
    void createCaches() override;
    void createFallback() override {}
    int fallbackBlockSize() override { return 0; }
    void destroyCaches() override;
    void setFrame(int frame) override;
    void initLayers(int count) override;
    void flushCaches() override;
    // Channel 1: the sub-block under the point; channel 3: the block's TileIndex.
    void selectSubBlock(BlockRequest& request, int size) override;
    void setForceAllocation(bool flag) override;

    int factor() const { return factor_; }
    Cache& cache() { return *cache_; }
    DEMprepAction& action() { return *action_; }

private:
    int factor_;
    std::unique_ptr<DEMprepAction> action_;
    std::unique_ptr<Cache> cache_;
};
