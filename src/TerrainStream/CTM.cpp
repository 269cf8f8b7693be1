#include "TerrainStream/CTM.h"

#include <new>

#include "TerrainStream/BlockRetrieverLocal.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/DEMChannel.h"
#include "TerrainStream/ImageChannel.h"
#include "TerrainStream/StreamChannel.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/CTM";
}

CTM::CTM(void* directDraw, const void* surfaceDesc, int pixelFormat, int videoMemory, bool mipmaps, Reader* reader,
         const std::string& serverAddress, bool streamDem, bool reducedCaches)
    : mipmaps_(mipmaps), videoMemory_(videoMemory), streamDem_(streamDem), reducedCaches_(reducedCaches) {
    createChannels(directDraw, surfaceDesc, pixelFormat);
    queue_.reset(new (std::nothrow) CTMQueue);
    if (!queue_) STREAM_RAISE("failed to allocate memory");
    if (!reader) {
        // Blocks from a terrain block server need its retriever, which this build has not got.
        STREAM_RAISE("remote block server " + serverAddress + " not supported");
    }
    retriever_.reset(new (std::nothrow) BlockRetrieverLocal(*reader, *this));
    if (!retriever_) STREAM_RAISE("failed to allocate memory");
}

CTM::~CTM() {
    retriever_.reset();
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        queue_.reset();
    }
    for (auto& c : channels_) c.reset();
}

void CTM::createChannels(void* directDraw, const void* surfaceDesc, int pixelFormat) {
    // A channel that cannot be had leaves its slot empty.
    channels_[0].reset(new (std::nothrow) ImageChannel(*this, 0, directDraw, surfaceDesc, pixelFormat, mipmaps_));
    channels_[1].reset(new (std::nothrow) DEMChannel(*this, 1, 4));
    channels_[2].reset(new (std::nothrow) ImageChannel(*this, 2, directDraw, surfaceDesc, pixelFormat, mipmaps_));
    for (int i = 3; i < kChannels; ++i) channels_[i].reset(new (std::nothrow) DEMChannel(*this, i, 1));
}

void CTM::getNextCTMName(std::string& name) { retriever_->getNextCTMName(name); }

void CTM::openCTM(const std::string& name) {
    ready_ = false;
    retriever_->openCTM(name);
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (auto& c : channels_)
        if (c) c->load();
    activeCount_ = 0;
    for (int i = 0; i < kChannels; ++i)
        if (channels_[i] && channels_[i]->hasData()) active_[activeCount_++] = {i, 1 << i};
    queue_->reset();
    frameCounter_ = 0;
    ready_ = true;
}

void CTM::enableFallback(int channel, bool) {
    if (!validChannel(channel)) STREAM_RAISE("enableFallback failed - invalid channelID");
}

int CTM::createPivot(int priority) {
    int id = 0;
    while (id < kMaxPivots && pivotInUse_[id]) ++id;
    if (id == kMaxPivots) STREAM_RAISE("createPivot failed - too many pivots");
    std::lock_guard<std::recursive_mutex> lock(lock_);
    queue_->addPivot(id, priority);
    queue_->restartScan();
    pivotInUse_[id] = true;
    return id;
}

void CTM::releasePivot(int pivotId) {
    if (pivotId < 0 || pivotId >= kMaxPivots || !pivotInUse_[pivotId]) STREAM_RAISE("releasePivot failed - invalid pivot ID");
    pivotInUse_[pivotId] = false;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    queue_->removePivot(pivotId);
    queue_->restartScan();
}

void CTM::updatePivots(const PivotRecord* pivots, int count) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (int i = 0; i < count; ++i) {
        const PivotRecord& s = pivots[i];
        if (s.pivotID < 0 || s.pivotID >= kMaxPivots || !pivotInUse_[s.pivotID])
            STREAM_RAISE("updatePivots failed - invalid pivot ID");
        for (int a = 0; a < activeCount_; ++a) {
            if (!(s.channelMask & active_[a].bit)) continue;
            if (!channels_[active_[a].index]) STREAM_RAISE("updatePivots failed - pivot updated non-active channel");
        }
    }
}

int CTM::getBlocksData(int channel, int count, BlockRequest* requests, bool synchronous) {
    if (!validChannel(channel)) STREAM_RAISE("getBlocksData failed - invalid channelID");
    channels_[channel]->getBlocksData(count, requests, synchronous);
    return 0;
}

int CTM::getPendingCount() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return queue_->total();
}

int CTM::getPendingLoad() {
    static const float kWeight[kChannels] = {1.0f, 1.0f, 1.0f, 300.0f, 0.0f, 0.0f, 0.0f};
    std::lock_guard<std::recursive_mutex> lock(lock_);
    float sum = 0.0f;
    for (int p = 0; p < queue_->pivotCount(); ++p) {
        const CTMQueue::PivotTable& t = queue_->table(p);
        for (int c = 0; c < kChannels; ++c)
            for (const CTMQueue::LevelList& l : t.channels[c].levels) sum += float(l.count) * kWeight[c];
    }
    return int(sum);
}

void CTM::releaseTextures() {
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        queue_->reset();
    }
    for (int i : {0, 2})
        if (channels_[i] && channels_[i]->hasData()) channels_[i]->releaseTextures();
}

void CTM::setTextureMemory(int bytes) {
    videoMemory_ = bytes;
    for (int i : {0, 2})
        if (channels_[i] && channels_[i]->hasData()) channels_[i]->restoreTextures();
}

void CTM::endFrame() {
    for (int a = 0; a < activeCount_; ++a) channels_[active_[a].index]->newFrame(frameCounter_);
    ++frameCounter_;
}

const StreamChannel* CTM::validChannel(int channel) const {
    const StreamChannel* c = this->channel(channel);
    return c && c->hasData() ? c : nullptr;
}
