#include "TerrainStream/StreamChannel.h"

#include <algorithm>

#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/CTM.h"

StreamChannel::StreamChannel(CTM& owner, int channelId) : owner_(owner), id_(channelId) {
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
    if (!hasData_) return;
    initLayers(r.getBandLayerCount(id_));
    buildLevelTable();
}

void StreamChannel::readLayerGeometry(ChannelLayer& l, int i, float resolution) const {
    BlockRetriever& r = retriever();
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

void StreamChannel::getBlocksData(int count, BlockRequest* requests, bool) {
    for (int i = 0; i < count; ++i) requests[i].block = nullptr;
}
