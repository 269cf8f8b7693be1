/*
 * Serves image blocks through two linked caches: a compressed one holding blocks as they were
 * fetched, and a decoded one that fills itself from it through the codec action. With a DirectDraw
 * object and a surface description the decoded and fallback caches hold textures instead of plain
 * pixels, and requests may be routed through the owner's shared texture pool. initLayers has to
 * set up the codec before blocks can be decoded. A third cache, the fallback, uses the same action
 * and the same lower cache.
 */
#include "TerrainStream/ImageChannel.h"

#include <new>

#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/ImageTextureCache.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStream/VMemCache.h"
#include "platform/ini.h"
#include "platform/sys.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/ImageChannel";
constexpr int kTexturePixels = 128 * 128;
constexpr int kMipChainPixels = 21845;  // 128^2 + 64^2 + ... + 1^2
constexpr int kDefaultLimit = 20000;
}  // namespace

ImageChannel::ImageChannel(CTM& owner, int channelId, void* directDraw, const void* surfaceDesc, int pixelFormat,
                           bool mipmaps)
    : StreamChannel(owner, channelId),
      directDraw_(directDraw),
      surfaceDesc_(surfaceDesc),
      textureMode_(directDraw != nullptr && surfaceDesc != nullptr),
      pixelFormat_(pixelFormat),
      mipmaps_(mipmaps) {
    // For a 2-byte format this is 32768 bytes, or 43690 with the mip chain.
    textureBytes_ = bytesPerPixel() * (mipmaps_ ? kMipChainPixels : kTexturePixels);
    const int limit = int(plat::ini::getInt("Image Channel", "Decompression Limit", kDefaultLimit,
                                            streamIniPath().c_str()));
    // The action comes before the caches, which are handed its bare pointer and do not own it.
    action_.reset(new (std::nothrow) ImagePrepAction(*this, codec_, pixelFormat_, limit));
    if (!action_) STREAM_RAISE("failed to allocate memory");
    createCaches();
    createFallback();
}

ImageChannel::~ImageChannel() {
    destroyCaches();
    fallback_.reset();  // it decodes through the action, which goes next
    action_.reset();
}

void ImageChannel::createCaches() {
    // Without an action the cache makes its own copying one, so blocks stay compressed here.
    compressed_.reset(new (std::nothrow) Cache(this, nullptr));
    if (!compressed_) STREAM_RAISE("failed to allocate memory");
    if (textureMode_)
        decoded_.reset(new (std::nothrow) ImageTextureCache(this, action_.get(), mipmaps_));
    else
        decoded_.reset(new (std::nothrow) Cache(this, action_.get()));
    if (!decoded_) STREAM_RAISE("failed to allocate memory");
    // This link makes a miss in the decoded cache pull the block up from the compressed one.
    decoded_->setLower(compressed_.get());
    primary_ = decoded_.get();
    secondary_ = compressed_.get();
}

void ImageChannel::createFallback() {
    if (textureMode_)
        fallback_.reset(new (std::nothrow) ImageTextureCache(this, action_.get(), mipmaps_));
    else
        fallback_.reset(new (std::nothrow) Cache(this, action_.get()));
    if (!fallback_) STREAM_RAISE("failed to allocate memory");
    fallback_->setLower(compressed_.get());
}

void ImageChannel::destroyCaches() {
    decoded_.reset();
    compressed_.reset();
    // The fallback outlives the two caches, so its pointer to the compressed one must not be left
    // dangling.
    if (fallback_) fallback_->setLower(nullptr);
    primary_ = secondary_ = nullptr;
}

void ImageChannel::setCacheSizes(int compressedSlots, int decodedSlots) {
    compressed_->resize(compressedSlots, retriever().getBandMaxBlockSize(id_));
    // Lifetimes grow with the number of slots: 300 give 11 frames for a new block and 8 for a hit.
    // The + 1 keeps them from being 0.
    compressed_->setLifetimes(compressedSlots / 30 + 1, compressedSlots / 40 + 1);
    decoded_->resize(decodedSlots, textureBytes_);
    decoded_->setLifetimes(decodedSlots / 30 + 1, decodedSlots / 40 + 1);
    // Remembered so that restoreTextures can rebuild the same number of slots.
    decodedCount_ = decodedSlots;
}

// The compressed blocks stay, so after restoreTextures lookups can decode them again without
// fetching.
void ImageChannel::releaseTextures() { decoded_->free(); }

void ImageChannel::restoreTextures() {
    decoded_->resize(decodedCount_, textureBytes_);
    decoded_->setLifetimes(decodedCount_ / 30 + 1, decodedCount_ / 40 + 1);
}

void ImageChannel::getBlocksData(int count, BlockRequest* requests, bool synchronous) {
    // The pool is used only for textures, and front() below needs at least one layer.
    if (!(useSharedPool_ && textureMode_) || layers_.empty()) {
        StreamChannel::getBlocksData(count, requests, synchronous);
        return;
    }
    VMemCache& pool = owner_.textureCache();
    // The plan has its own list and length, so the base class works on planned requests while the
    // results are written back for the caller's count.
    const int planned = pool.planRequests(id_, count, requests, layers_.front().level);
    StreamChannel::getBlocksData(planned, pool.plannedRequests(), synchronous);
    pool.assignTextures(id_, planned);
    pool.writeBack(requests, count);
}

void ImageChannel::resetCaches() {
    compressed_->reset();
    decoded_->reset();
}

// Each cache ages its blocks by its own frame number, so both have to move together.
void ImageChannel::setFrame(int frame) {
    compressed_->setFrame(frame);
    decoded_->setFrame(frame);
}

void ImageChannel::flushCaches() {
    compressed_->free();
    decoded_->free();
}

void ImageChannel::setForceAllocation(bool flag) {
    compressed_->setForceAllocation(flag);
    decoded_->setForceAllocation(flag);
}

// In texture mode the cache hands out a TextureSlot and not pixels; the request gets the texture
// inside it. A null block is left as it is.
void ImageChannel::selectSubBlock(BlockRequest& request, int) {
    if (textureMode_ && request.block) {
        request.texture = static_cast<const TextureSlot*>(request.block)->texture;
        request.block = request.texture;
    }
}

int ImageChannel::bytesPerPixel() const {
    switch (pixelFormat_) {
    case 0:
    case 1: return 2;
    case 2: return 3;
    default: return 4;
    }
}

int ImageChannel::fallbackBlockSize() {
    // Without layers the size is 0. A block of 128 pixels a side at 4 bytes gives 65536.
    const int d = layers_.empty() ? 0 : layers_.front().blockWidth;
    return bytesPerPixel() * d * d;
}

void ImageChannel::initLayers(int count) {
    BlockRetriever& r = retriever();
    baseResolution_ = r.getBandBaseResolution(id_);
    // The dimension of layer 0 is used for the whole channel.
    blockDim_ = count > 0 ? r.getLayerBlockDimX(id_, 0) : 0;
    layers_.assign(size_t(count), ChannelLayer());
    for (int i = 0; i < count; ++i) {
        ChannelLayer& l = layers_[size_t(i)];
        l.form = ChannelLayer::Form::Image;
        readLayerGeometry(l, i, baseResolution_);
        // The width is in the layer's own pixels, not in base samples; toBlock shifts the position
        // by the level before dividing.
        l.blockWidth = blockDim_;
        l.blockHeight = blockDim_;
    }
    sortLayers();
    const plat::sys::CpuInfo cpu = plat::sys::cpuInfo();
    // The reader refuses longer tables; the copy is bounded all the same.
    const int32_t n = r.getExtraDataSize();
    tablesSize_ = n >= 0 && n <= kMaxTables ? n : 0;
    // Tables are copied only when their size has been found to fit tables_.
    if (tablesSize_ > 0) r.getExtraData(tables_);
    // initLayers can run again for another database, so the codec lets go of its earlier state
    // before init.
    codec_.release();
    // Slots and textures are 128 x 128: another block size would not fit them.
    if (count > 0 && blockDim_ != kBlockDim) {
        // The layers are cleared before raising, so a caller that catches the exception finds a
        // channel without layers and not one whose blocks cannot be decoded.
        layers_.clear();
        STREAM_RAISE("image blocks of " + std::to_string(blockDim_) + " pixels not supported");
    }
    // The codec is told which instruction sets the processor has. With no layers it is not
    // initialized at all.
    if (count > 0 && !codec_.init(blockDim_, tables_, tablesSize_, cpu.mmx, cpu.sse)) {
        layers_.clear();
        STREAM_RAISE("error initializing coded");
    }
}
