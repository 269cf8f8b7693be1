/*
 * Answers block requests for one channel and keeps the pivots' lists of blocks to load. load()
 * takes the layers from the retriever and builds the level table, on which everything else relies.
 * getBlocksData() looks in the primary cache, moves to coarser levels on a miss and ends at the
 * fallback cache, which enableFallback() fills with the whole coarsest layer. The finest level
 * requested in a frame is remembered and tells updatePivot() how far down to list blocks.
 */
#include "TerrainStream/StreamChannel.h"

#include <algorithm>

#include "TerrainStream/BlockKey.h"
#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/PrepAction.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamException.h"
#include "platform/ini.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/Channel";

bool forceCacheAllocation() {
    // Read from the ini file at each call; a missing entry counts as 1, so forcing is on by
    // default.
    return plat::ini::getInt("General", "Force Cache Allocation", 1, streamIniPath().c_str()) != 0;
}
}  // namespace

StreamChannel::StreamChannel(CTM& owner, int channelId) : owner_(owner), id_(channelId) {
    // -1 stands for a level without a layer.
    std::fill(std::begin(levelTable_), std::end(levelTable_), -1);
}

StreamChannel::~StreamChannel() = default;

BlockRetriever& StreamChannel::retriever() const { return owner_.retriever(); }

void StreamChannel::load() {
    BlockRetriever& r = retriever();
    hasData_ = r.isBandPresent(id_);
    storageMode_ = r.getBandImageMode(id_);
    compression_ = r.getBandCompression(id_);
    maxLevel_ = r.getBandMaxQuality(id_);
    minLevel_ = r.getBandMinQuality(id_);
    flushCaches();
    layers_.clear();
    std::fill(std::begin(levelTable_), std::end(levelTable_), -1);
    // A channel without data ends here with no layers, and getBlocksData() then answers its
    // requests with null blocks.
    if (!hasData_) return;
    initLayers(r.getBandLayerCount(id_));
    buildLevelTable();
    // One above the highest table level, so the first updatePivot() treats each listed level as
    // not yet covered.
    previousLowLevel_ = kLevels;
    enableFallback(false);
    setForceAllocation(forceCacheAllocation());
}

void StreamChannel::readLayerGeometry(ChannelLayer& l, int i, float resolution) const {
    BlockRetriever& r = retriever();
    // The database's own layer number. Block keys carry it, and it may differ from the position in
    // layers_ after sorting.
    l.index = i;
    l.resolution = resolution;
    l.level = r.getLayerQuality(id_, i);
    int32_t rect[4];
    r.getLayerRect(id_, i, rect);
    l.left = rect[0];
    l.top = rect[1];
    l.right = rect[2];
    l.bottom = rect[3];
    l.band = r.getLayerBandIndex(id_, i);
    l.widthInBlocks = r.getLayerWidthInBlocks(id_, i);
    l.heightInBlocks = r.getLayerHeightInBlocks(id_, i);
}

void StreamChannel::sortLayers() {
    // Coarsest (highest level) first; equal levels keep the database's order.
    std::stable_sort(layers_.begin(), layers_.end(),
                     [](const ChannelLayer& a, const ChannelLayer& b) { return a.level > b.level; });
}

// Maps each level to the finest layer that is at least that coarse. It needs layers_ sorted
// coarsest first. With layers of levels 5, 3 and 2, levels 0 to 2 map to position 2, level 3 to
// position 1, levels 4 and 5 to position 0, and levels from 6 up stay -1.
void StreamChannel::buildLevelTable() {
    std::fill(std::begin(levelTable_), std::end(levelTable_), -1);
    if (layers_.empty()) return;
    const int n = int(layers_.size());
    const int lo = layers_.back().level;
    const int hi = layers_.front().level;
    for (int q = 0; q < kLevels; ++q) {
        if (q < lo) {
            levelTable_[q] = n - 1;
        } else if (q <= hi) {
            // Scanning from the end picks the last of several layers with equal level; findLayer()
            // reaches the others as it walks towards 0.
            for (int i = n - 1; i >= 0; --i)
                if (layers_[size_t(i)].level >= q) {
                    levelTable_[q] = i;
                    break;
                }
        }
    }
}

void StreamChannel::newFrame(int frame) {
    frame_ = frame;
    setFrame(frame);
}

// A layer is passed over when it does not contain the point or yields no valid key. The output
// values may have been written even when the result is -1, so check the result first.
int StreamChannel::findLayer(int level, float x, float z, uint64_t& key, int32_t& column, int32_t& row) const {
    for (int i = levelTable(level); i >= 0; --i) {
        const ChannelLayer& l = layers_[size_t(i)];
        if (!l.contains(x, z)) continue;
        l.toBlock(ChannelLayer::toUnits(x, l.resolution), ChannelLayer::toUnits(z, l.resolution), column, row);
        key = BlockKey::make(column, row, l.index);
        if (key != BlockKey::kNone) return i;
    }
    return -1;
}

void StreamChannel::getBlocksData(int count, BlockRequest* requests, bool synchronous) {
    // Several calls may fall in one frame, so the range restarts only when the frame number
    // changes. The start values lie outside the levels, so the first valid request replaces both.
    if (frame_ != lastFrame_) {
        lastFrame_ = frame_;
        frameLowLevel_ = 100000;
        frameHighLevel_ = -100000;
    }
    // Collected in a pass of its own, because the loop below overwrites quality with the level
    // found.
    for (int i = 0; i < count; ++i) {
        const int q = requests[i].quality;
        if (q < 0 || q >= kLevels) continue;
        frameLowLevel_ = std::min(frameLowLevel_, q);
        frameHighLevel_ = std::max(frameHighLevel_, q);
    }
    if (layers_.empty()) {
        for (int i = 0; i < count; ++i) {
            requests[i].block = nullptr;
            requests[i].texture = nullptr;
        }
        return;
    }
    const int coarsest = layers_.front().level;
    for (int i = 0; i < count; ++i) {
        BlockRequest& req = requests[i];
        req.block = nullptr;
        req.texture = nullptr;
        req.size = 0;
        // A level outside the table gets nothing rather than an index past it.
        if (req.quality < 0 || req.quality >= kLevels) continue;
        int level = req.quality;
        const uint8_t* block = nullptr;
        int32_t size = 0;
        // Each pass tries one layer and a miss goes on at least one level coarser, so the loop
        // ends. With layers 5, 3 and 2, a request for level 2 tries 2, then 3, then 4, which the
        // table maps to the layer of level 5.
        for (;;) {
            uint64_t key = 0;
            int32_t column = 0, row = 0;
            const int li = findLayer(level, req.x, req.z, key, column, row);
            if (li < 0) break;
            level = layers_[size_t(li)].level;
            req.quality = level;
            if (primary_) {
                size = primary_->lookup(key, &block, true);
                // A synchronous request has the block read in place and looks again; if it is
                // still absent, the search goes on coarser like any other miss.
                if (!block && synchronous) {
                    int32_t length = 0;
                    retriever().readBlock(id_, BlockKey::low(key), BlockKey::high(key), nullptr, length);
                    size = primary_->lookup(key, &block, false);
                }
            }
            if (block) break;
            if (level != coarsest) {
                ++level;
                continue;
            }
            if (fallbackEnabled_ && fallback_) {
                // Fallback slots are numbered row by row: with 8 blocks per row, row 2 and column
                // 3 give slot 19. The product is formed in 64 bits and checked before it is
                // narrowed to int.
                const int64_t slot = int64_t(row) * layers_.front().widthInBlocks + column;
                if (slot >= 0 && slot <= INT32_MAX) size = fallback_->fallbackEntry(int(slot), &block);
            }
            break;
        }
        if (!block) continue;
        req.block = block;
        req.size = size;
        selectSubBlock(req, size);
    }
}

void StreamChannel::enableFallback(bool flag) {
    if (!fallback_) {
        // Turning off a fallback that does not exist is harmless, which lets load() do it for any
        // channel.
        if (flag) STREAM_RAISE("enable fallback failed - channel has no fallack");
        return;
    }
    if (!flag) {
        fallback_->free();
        fallbackEnabled_ = false;
        return;
    }
    if (layers_.empty()) return;
    const ChannelLayer& top = layers_.front();
    // One slot for each block of the coarsest layer.
    fallback_->resize(top.widthInBlocks * top.heightInBlocks, fallbackBlockSize());
    BlockRetriever& r = retriever();
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size_t(std::max(r.getBandMaxBlockSize(id_), 0)));
    } catch (const std::bad_alloc&) {
        STREAM_RAISE("failed to allocate memory");
    }
    // Holds only while the fallback is being filled; the ini setting is put back after the loops.
    setForceAllocation(true);
    for (int row = 0; row < top.heightInBlocks; ++row) {
        for (int column = 0; column < top.widthInBlocks; ++column) {
            const uint64_t key = BlockKey::make(column, row, top.index);
            int32_t length = 0;
            r.readBlock(id_, BlockKey::low(key), BlockKey::high(key), buffer.data(), length);
            if (secondary_) secondary_->storeBlock(key, buffer.data(), length);
            if (fallback_->touch(key)) continue;
            Cache* lower = fallback_->lower();
            if (!lower) continue;
            // Held until store() has finished with src, which lookup() obtained from the lower
            // cache. The lower cache's lock is taken before the fallback's; code that needs both
            // must keep this order.
            std::lock_guard<std::recursive_mutex> lowerLock(lower->lock());
            const uint8_t* src = nullptr;
            const int32_t n = lower->lookup(key, &src, false);
            if (!src) continue;
            std::lock_guard<std::recursive_mutex> lock(fallback_->lock());
            if (uint8_t* slot = fallback_->takeSlot()) {
                const int32_t prepared = fallback_->store(slot, src, n);
                // A negative result from store() means there is no usable block, so the key is not
                // entered.
                if (prepared >= 0) fallback_->insert(key, prepared);
            }
        }
    }
    setForceAllocation(forceCacheAllocation());
    resetCaches();
    // Set last, so that switching on from off does not offer the fallback before it is filled.
    fallbackEnabled_ = true;
}

int StreamChannel::updatePivot(const PivotRecord& state, CTMQueue::ChannelBlock& record) {
    if (!predictor_ || layers_.empty()) return 0;
    const int n = int(layers_.size());
    // With the fallback on, the first layer is left out, as its blocks are already held there.
    int j = fallbackEnabled_ ? 1 : 0;
    if (j >= n) return 0;
    int level = layers_[size_t(j)].level;
    // Until a frame has valid requests this is far above the table's levels, and no list is
    // filled.
    const int low = std::max(frameLowLevel_, 0);
    bool changed = false;
    int delta = 0;
    while (level >= low) {
        const bool listed = level < kLevels;
        // A level is skipped when it has no list, or when the prediction is unchanged and the
        // level was already covered. If the low level drops from 3 to 2, level 2 is listed even
        // for a pivot that has not moved.
        if (!listed || (!predictor_->needsUpdate(record.state, state, j) && level >= previousLowLevel_)) {
            while (j < n && layers_[size_t(j)].level == level) ++j;
        } else if (layers_[size_t(j)].level == level) {
            CTMQueue::LevelList& list = record.levels[level];
            int total = 0;
            for (;;) {
                // Layers of the same level share one list: each appends after the last and gets
                // only the room that remains.
                total += predictor_->listBlocks(state, j, list.keys + total, CTMQueue::kListCapacity - total);
                ++j;
                if (j >= n || layers_[size_t(j)].level != level) break;
            }
            if (total > 0) {
                // Only the difference counts: a list going from 10 keys to 14 adds 4.
                delta += total - list.count;
                list.count = total;
                changed = true;
            }
        }
        if (j >= n) break;
        --level;
    }
    previousLowLevel_ = low;
    // The state is kept only with refilled lists, so the next needsUpdate() compares against the
    // state they were made from.
    if (changed) record.state = state;
    return delta;
}

bool StreamChannel::pivotWants(uint64_t key) const {
    if (!predictor_) return false;
    // The layer the key names by its index: the same as the sorted position when the database
    // lists layers coarsest first, and right when it does not.
    const int32_t index = BlockKey::layer(key);
    int layer = -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].index == index) layer = int(i);
    if (layer < 0) return false;
    const int32_t column = BlockKey::column(key), row = BlockKey::row(key);
    CTM& ctm = owner_;
    for (int p = 0;; ++p) {
        PivotRecord s;
        {
            // The state is copied under the lock and the prediction runs after its release. The
            // pivot count is read again for each pivot, as the queue may change in between.
            std::lock_guard<std::recursive_mutex> lock(ctm.lock());
            CTMQueue& q = ctm.queue();
            if (p >= q.pivotCount()) return false;
            s = q.table(p).channels[id_].state;
        }
        // Skips entries with pivot ID -1 and pivots whose mask lacks this channel's bit; channel 2
        // is tested with 4.
        if (s.pivotID == -1 || !(s.channelMask & (1 << id_))) continue;
        int32_t c0, c1, r0, r1;
        // The predicted rectangle includes its last column and row.
        if (predictor_->predictedRect(s, layer, c0, c1, r0, r1) && column >= c0 && column <= c1 && row >= r0 &&
            row <= r1)
            return true;
    }
}
