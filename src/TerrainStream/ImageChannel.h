#pragma once
// The image channels: ground images (0) and the top-view map (2). The reading thread fills the
// compressed cache with the stored JPEG blocks; a block is decoded on demand into the decoded
// cache (textures when the terrain renders through the 3D device, else pixels in the terrain's
// format) within a per-frame budget of compressed bytes.
#include <cstdint>
#include <memory>

#include "TerrainStream/ImagePrepAction.h"
#include "TerrainStream/JpegBlockCodec.h"
#include "TerrainStream/StreamChannel.h"

class ImageChannel : public StreamChannel {
public:
    static constexpr int kMaxTables = 4096;
    static constexpr int kBlockDim = 128;  // the texture side

    ImageChannel(CTM& owner, int channelId, void* directDraw, const void* surfaceDesc, int pixelFormat, bool mipmaps);
    ~ImageChannel() override;

    void setCacheSizes(int compressedSlots, int decodedSlots) override;
    void releaseTextures() override;
    void restoreTextures() override;
    void getBlocksData(int count, BlockRequest* requests, bool synchronous) override;
    void resetCaches() override;
    void createCaches() override;
    void createFallback() override;
    int fallbackBlockSize() override;
    void destroyCaches() override;
    void setFrame(int frame) override;
    void initLayers(int count) override;
    void flushCaches() override;
    void selectSubBlock(BlockRequest& request, int size) override;
    void setForceAllocation(bool flag) override;

    int pixelFormat() const { return pixelFormat_; }
    int bytesPerPixel() const;
    int textureBytes() const { return textureBytes_; }
    int blockDim() const { return blockDim_; }
    float baseResolution() const { return baseResolution_; }
    bool textureMode() const { return textureMode_; }
    bool mipmaps() const { return mipmaps_; }
    void* directDraw() const { return directDraw_; }
    const void* surfaceDesc() const { return surfaceDesc_; }
    // Set by the texture budget.
    int decodedCount() const { return decodedCount_; }
    void setDecodedCount(int n) { decodedCount_ = n; }
    bool useSharedPool() const { return useSharedPool_; }
    void setUseSharedPool(bool on) { useSharedPool_ = on; }
    Cache& compressedCache() { return *compressed_; }
    Cache& decodedCache() { return *decoded_; }
    ImagePrepAction& action() { return *action_; }
    JpegBlockCodec& codec() { return codec_; }
    int tablesSize() const { return tablesSize_; }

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
    std::unique_ptr<Cache> decoded_;
    JpegBlockCodec codec_;
    std::unique_ptr<ImagePrepAction> action_;
    int tablesSize_ = 0;
    uint8_t tables_[kMaxTables] = {};
};
