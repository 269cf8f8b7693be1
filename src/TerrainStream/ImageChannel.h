#pragma once
// The image channels: ground images (0) and the top-view map (2).
#include "TerrainStream/StreamChannel.h"

class ImageChannel : public StreamChannel {
public:
    ImageChannel(CTM& owner, int channelId, void* directDraw, const void* surfaceDesc, int pixelFormat, bool mipmaps);
    ~ImageChannel() override;

    void setCacheSizes(int, int) override {}
    void resetCaches() override {}
    void createCaches() override {}
    void createFallback() override {}
    int fallbackBlockSize() override;
    void destroyCaches() override {}
    void setFrame(int) override {}
    void initLayers(int count) override;
    void flushCaches() override {}
    void setForceAllocation(bool) override {}

    int pixelFormat() const { return pixelFormat_; }
    int bytesPerPixel() const;
    int textureBytes() const { return textureBytes_; }
    int blockDim() const { return blockDim_; }
    float baseResolution() const { return baseResolution_; }
    bool textureMode() const { return textureMode_; }
    void* directDraw() const { return directDraw_; }
    const void* surfaceDesc() const { return surfaceDesc_; }

private:
    void* directDraw_;
    const void* surfaceDesc_;
    bool textureMode_;
    int pixelFormat_;
    bool mipmaps_;
    float baseResolution_ = 0.0f;
    int blockDim_ = 0;
    int textureBytes_ = 0;
};
