#pragma once
// The image channels: ground images (0) and the top-view map (2). The reading thread fills the
// compressed cache with the stored blocks; the decoded cache and the fallback come with the
// JPEG decoding, so lookups find nothing yet.
#include <memory>

#include "TerrainStream/StreamChannel.h"

class ImageChannel : public StreamChannel {
public:
    ImageChannel(CTM& owner, int channelId, void* directDraw, const void* surfaceDesc, int pixelFormat, bool mipmaps);
    ~ImageChannel() override;

    void setCacheSizes(int compressedSlots, int decodedSlots) override;
    void resetCaches() override;
    void createCaches() override;
    void createFallback() override {}
    int fallbackBlockSize() override;
    void destroyCaches() override;
    void setFrame(int frame) override;
    void initLayers(int count) override;
    void flushCaches() override;
    void setForceAllocation(bool flag) override;

    int pixelFormat() const { return pixelFormat_; }
    int bytesPerPixel() const;
    int textureBytes() const { return textureBytes_; }
    int blockDim() const { return blockDim_; }
    float baseResolution() const { return baseResolution_; }
    bool textureMode() const { return textureMode_; }
    void* directDraw() const { return directDraw_; }
    const void* surfaceDesc() const { return surfaceDesc_; }
    // Set by the texture budget.
    int decodedCount() const { return decodedCount_; }
    void setDecodedCount(int n) { decodedCount_ = n; }
    bool useSharedPool() const { return useSharedPool_; }
    void setUseSharedPool(bool on) { useSharedPool_ = on; }
    Cache& compressedCache() { return *compressed_; }

private:
    void* directDraw_;
    const void* surfaceDesc_;
    bool textureMode_;
    int pixelFormat_;
    bool mipmaps_;
    int decodedCount_ = 0;
    bool useSharedPool_ = false;
    float baseResolution_ = 0.0f;
    int blockDim_ = 0;
    int textureBytes_ = 0;
    std::unique_ptr<Cache> compressed_;
};
