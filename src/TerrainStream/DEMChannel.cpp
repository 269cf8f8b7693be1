/*
 * Serves blocks from a single cache and turns a found block into what the caller of the channel
 * wants. The action prepares a block on its way into the slot; selectSubBlock later narrows the
 * request to a sub-block or replaces it by a tile index. For channel 3 the first word of the slot
 * names that index, and onEvict hands it back when the block leaves.
 */
#include "TerrainStream/DEMChannel.h"

#include <new>

#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/StreamException.h"
#include "platform/le.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/DEMChannel";
constexpr int kPrepLimit = 30000;
}  // namespace

DEMChannel::DEMChannel(CTM& owner, int channelId, int factor) : StreamChannel(owner, channelId), factor_(factor) {
    action_.reset(new (std::nothrow) DEMprepAction(channelId, kPrepLimit, factor));
    if (!action_) STREAM_RAISE("failed to allocate memory");
    createCaches();
    createFallback();
}

// The cache goes first: its evictions call onEvict, which still needs the action.
DEMChannel::~DEMChannel() { destroyCaches(); }

void DEMChannel::createCaches() {
    cache_.reset(new (std::nothrow) Cache(this, action_.get()));
    if (!cache_) STREAM_RAISE("failed to allocate memory");
    primary_ = secondary_ = cache_.get();
}

void DEMChannel::destroyCaches() {
    cache_.reset();
    primary_ = secondary_ = nullptr;
}

void DEMChannel::setCacheSizes(int, int count) {
    cache_->resize(count, retriever().getBandMaxBlockSize(id_));
    // The + 1 keeps both lifetimes at one frame or more for small caches; 150 slots give 11 and 8.
    cache_->setLifetimes(count / 15 + 1, count / 20 + 1);
}

void DEMChannel::resetCaches() { cache_->reset(); }
void DEMChannel::setFrame(int frame) { cache_->setFrame(frame); }
void DEMChannel::flushCaches() { cache_->free(); }
void DEMChannel::setForceAllocation(bool flag) { cache_->setForceAllocation(flag); }

void DEMChannel::onEvict(Cache&, uint64_t key, uint8_t* slot) {
    // Empty slots are reported as well; their first word names no index of theirs.
    if (id_ != 3 || key == BlockKey::kNone || !slot) return;
    const uint32_t word = plat::le::get32(slot);
    if (word) action_->releaseTile(word);
}

void DEMChannel::initLayers(int count) {
    BlockRetriever& r = retriever();
    const float resolution = r.getBandBaseResolution(id_);
    action_->setCompression(compression_);
    layers_.assign(size_t(count), ChannelLayer());
    for (int i = 0; i < count; ++i) {
        ChannelLayer& l = layers_[size_t(i)];
        l.form = ChannelLayer::Form::DEM;
        readLayerGeometry(l, i, resolution);
        // A block spans factor_ sub-blocks a side. The product is formed in 64 bits and clamped,
        // since the dimensions come from the database.
        l.blockWidth = ChannelLayer::clamp32(int64_t(factor_) * r.getLayerBlockDimX(id_, i));
        l.blockHeight = ChannelLayer::clamp32(int64_t(factor_) * r.getLayerBlockDimY(id_, i));
    }
    sortLayers();
}

void DEMChannel::selectSubBlock(BlockRequest& request, int size) {
    const uint8_t* block = static_cast<const uint8_t*>(request.block);
    if (size <= 0) {
        request.block = nullptr;
        return;
    }
    if (id_ == 1) {
        const ChannelLayer& top = layers_.front();
        // The factor in blockWidth cancels out: factor 4, dimension 8 and 100 metres per sample
        // give 32 * 100 / 4 = 800 metres.
        const double side = double(top.blockWidth) * top.resolution / factor_;
        // Converting a double outside the range of int is undefined, so such a side, or a NaN,
        // becomes 0.
        const int s = side >= 1.0 && side < 2e9 ? int(side) : 0;
        request.block = selectElevationSubBlock(block, size, factor_, request.x, request.z, s);
    } else if (id_ == 3) {
        // The index table changes as the reading thread stores blocks: read it under the lock.
        std::lock_guard<std::recursive_mutex> lock(cache_->lock());
        request.block = action_->tileIndex(plat::le::get32(block));
    }
}
