#include "TerrainStream/ImageChannel.h"

#include <new>

#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/ImageChannel";
constexpr int kTexturePixels = 128 * 128;
constexpr int kMipChainPixels = 21845;  // 128^2 + 64^2 + ... + 1^2
}  // namespace

ImageChannel::ImageChannel(CTM& owner, int channelId, void* directDraw, const void* surfaceDesc, int pixelFormat,
                           bool mipmaps)
    : StreamChannel(owner, channelId),
      directDraw_(directDraw),
      surfaceDesc_(surfaceDesc),
      textureMode_(directDraw != nullptr && surfaceDesc != nullptr),
      pixelFormat_(pixelFormat),
      mipmaps_(mipmaps) {
    textureBytes_ = bytesPerPixel() * (mipmaps_ ? kMipChainPixels : kTexturePixels);
    createCaches();
    createFallback();
}

ImageChannel::~ImageChannel() { destroyCaches(); }

void ImageChannel::createCaches() {
    compressed_.reset(new (std::nothrow) Cache(this, nullptr));
    if (!compressed_) STREAM_RAISE("failed to allocate memory");
    secondary_ = compressed_.get();
}

void ImageChannel::destroyCaches() {
    compressed_.reset();
    secondary_ = nullptr;
}

void ImageChannel::setCacheSizes(int compressedSlots, int decodedSlots) {
    compressed_->resize(compressedSlots, retriever().getBandMaxBlockSize(id_));
    compressed_->setLifetimes(compressedSlots / 30 + 1, compressedSlots / 40 + 1);
    decodedCount_ = decodedSlots;
}

void ImageChannel::resetCaches() { compressed_->reset(); }
void ImageChannel::setFrame(int frame) { compressed_->setFrame(frame); }
void ImageChannel::flushCaches() { compressed_->free(); }
void ImageChannel::setForceAllocation(bool flag) { compressed_->setForceAllocation(flag); }

int ImageChannel::bytesPerPixel() const {
    switch (pixelFormat_) {
    case 0:
    case 1: return 2;
    case 2: return 3;
    default: return 4;
    }
}

int ImageChannel::fallbackBlockSize() {
    const int d = layers_.empty() ? 0 : layers_.front().blockWidth;
    return bytesPerPixel() * d * d;
}

void ImageChannel::initLayers(int count) {
    BlockRetriever& r = retriever();
    baseResolution_ = r.getBandBaseResolution(id_);
    blockDim_ = count > 0 ? r.getLayerBlockDimX(id_, 0) : 0;
    layers_.assign(size_t(count), ChannelLayer());
    for (int i = 0; i < count; ++i) {
        ChannelLayer& l = layers_[size_t(i)];
        l.form = ChannelLayer::Form::Image;
        readLayerGeometry(l, i, baseResolution_);
        l.blockWidth = blockDim_;
        l.blockHeight = blockDim_;
    }
    sortLayers();
}
