#include "TerrainStream/ImageChannel.h"

#include "TerrainStream/BlockRetriever.h"

namespace {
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
