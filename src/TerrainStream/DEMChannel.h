#pragma once
// The channels whose blocks are used as stored or after LZO decompression: elevations (1),
// tiles (3), navaids (4), cities (5) and channel 6.
#include "TerrainStream/StreamChannel.h"

class DEMChannel : public StreamChannel {
public:
    DEMChannel(CTM& owner, int channelId, int factor);
    ~DEMChannel() override;

    void setCacheSizes(int, int) override {}
    void resetCaches() override {}
    void createCaches() override {}
    void createFallback() override {}
    int fallbackBlockSize() override { return 0; }
    void destroyCaches() override {}
    void setFrame(int) override {}
    void initLayers(int count) override;
    void flushCaches() override {}
    void setForceAllocation(bool) override {}

    int factor() const { return factor_; }

private:
    int factor_;
};
