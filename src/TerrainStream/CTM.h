#pragma once
// One opened terrain database: the seven channels, up to 16 pivots, the request queue, the
// block retriever and the texture pool. Lock order across the library: reader lock, then a
// cache's lock, then this object's lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "TerrainStream/BlockRequest.h"
#include "TerrainStream/PivotRecord.h"

class BlockRetriever;
class CTMQueue;
class Reader;
class StreamChannel;
class VMemCache;

class CTM {
public:
    static constexpr int kChannels = 7;
    static constexpr int kMaxPivots = 16;

    CTM(void* directDraw, const void* surfaceDesc, int pixelFormat, int videoMemory, bool mipmaps, Reader* reader,
        const std::string& serverAddress, bool streamDem, bool reducedCaches);
    ~CTM();
    CTM(const CTM&) = delete;
    CTM& operator=(const CTM&) = delete;

    void getNextCTMName(std::string& name);
    void openCTM(const std::string& name);
    void enableFallback(int channel, bool enable);
    int createPivot(int priority);
    void releasePivot(int pivotId);
    void updatePivots(const PivotRecord* pivots, int count);
    int getBlocksData(int channel, int count, BlockRequest* requests, bool synchronous);
    int getPendingCount();
    int getPendingLoad();
    void releaseTextures();
    void setTextureMemory(int bytes);
    // The end of a frame: every active channel and the texture pool move to the current
    // frame, which then advances.
    void endFrame();

    // Channel queries of the stream object.
    int getChannelMaxQuality(int channel, float x, float z);
    float getChannelBaseResolution(int channel);
    void getChannelDimensions(int channel, int& width, int& height);
    int getChannelLowestQuality(int channel);
    int getChannelHighestQuality(int channel);
    bool isChannelOpen(int channel) const;
    VMemCache& textureCache() { return *textureCache_; }

    BlockRetriever& retriever() { return *retriever_; }
    StreamChannel* channel(int i) const { return i >= 0 && i < kChannels ? channels_[i].get() : nullptr; }
    CTMQueue& queue() { return *queue_; }
    std::recursive_mutex& lock() { return lock_; }
    bool ready() const { return ready_; }
    int frameCounter() const { return frameCounter_; }
    int activeCount() const { return activeCount_; }
    int activeChannel(int i) const { return active_[i].index; }
    bool streamDem() const { return streamDem_; }
    bool reducedCaches() const { return reducedCaches_; }
    int videoMemory() const { return videoMemory_; }

private:
    void createChannels(void* directDraw, const void* surfaceDesc, int pixelFormat);
    void createPredictors();
    void setCacheSizes();
    void planTextureBudget();
    const StreamChannel* validChannel(int channel) const;

    struct Active {
        int index = 0;
        int bit = 0;
    };
    std::unique_ptr<StreamChannel> channels_[kChannels];
    int activeCount_ = 0;
    Active active_[kChannels];
    std::unique_ptr<BlockRetriever> retriever_;
    bool pivotInUse_[kMaxPivots] = {};
    std::unique_ptr<CTMQueue> queue_;
    std::recursive_mutex lock_;
    int frameCounter_ = 0;
    std::atomic<bool> ready_{false};
    std::unique_ptr<VMemCache> textureCache_;
    bool mipmaps_;
    int videoMemory_;
    bool streamDem_;
    bool reducedCaches_;
};
