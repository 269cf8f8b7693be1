/*
 * Ties one terrain database together: it owns the channels, the request queue, the shared texture
 * pool and the block retriever. Pivot updates let the active channels predict block keys into the
 * queue's tables, and the retriever is then woken to work through them. Until openCTM has filled
 * the active list, updatePivots and endFrame reach no channel. Queue calls run under the lock,
 * while loading channels, sizing caches and reading blocks are kept outside it.
 */
#include "TerrainStream/CTM.h"

#include <algorithm>
#include <new>

#include "TerrainStream/BlockRetrieverLocal.h"
#include "TerrainStream/BlockRetrieverRemote.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/DEMChannel.h"
#include "TerrainStream/ImageChannel.h"
#include "TerrainStream/StreamChannel.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStream/VMemCache.h"
#include "platform/ini.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/CTM";
constexpr int kSplitBudgetBytes = 5242880;  // below this the image channels share one pool
constexpr int kPoolTextureSide = 128;

int setting(const plat::ini::View& ini, const char* section, const char* key, int def) {
    return int32_t(ini.getInt(section, key, def));
}

// One row of the table in createPredictors; the fields go to the BlockPredictor constructor in
// this order, after the channel.
struct PredictorSpec {
    int range, threshold;
    bool scaled;
    const char* section;
};
}  // namespace

// Channels come before predictors, which hold a reference to their channel, and the retriever
// comes last because it is handed this object. A non-null reader selects local reading; with null
// the server address is used.
CTM::CTM(void* directDraw, const void* surfaceDesc, int pixelFormat, int videoMemory, bool mipmaps, Reader* reader,
         const std::string& serverAddress, bool streamDem, bool reducedCaches)
    : mipmaps_(mipmaps), videoMemory_(videoMemory), streamDem_(streamDem), reducedCaches_(reducedCaches) {
    createChannels(directDraw, surfaceDesc, pixelFormat);
    createPredictors();
    activeCount_ = 0;
    textureCache_.reset(new (std::nothrow) VMemCache(directDraw, surfaceDesc));
    if (!textureCache_) STREAM_RAISE("failed to allocate memory");
    queue_.reset(new (std::nothrow) CTMQueue);
    if (!queue_) STREAM_RAISE("failed to allocate memory");
    if (reader)
        retriever_.reset(new (std::nothrow) BlockRetrieverLocal(*reader, *this));
    else
        retriever_.reset(new (std::nothrow) BlockRetrieverRemote(serverAddress, *this));
    if (!retriever_) STREAM_RAISE("failed to allocate memory");
}

// The retriever goes first, since its threads take keys from the queue and fill the channels'
// caches. Leaving this to the members' own destruction would drop the texture pool and the lock
// while the retriever still lived.
CTM::~CTM() {
    retriever_.reset();
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        queue_.reset();
    }
    for (auto& c : channels_) c.reset();
    textureCache_.reset();
}

void CTM::createPredictors() {
    const PredictorSpec dem = streamDem_ ? PredictorSpec{6, 1, false, "DEM Channel"}
                                         : PredictorSpec{-1, 100000, false, "DEM Channel"};
    // The row number is the channel number, so the order must match createChannels. Channels 5 and
    // 6 share one settings section.
    const PredictorSpec specs[kChannels] = {
        {2, 1, false, "Image Channel"},       dem,
        {2, 1, false, "Map Channel"},         {50000, 20000, true, "Tile Channel"},
        {50000, 20000, true, "NavAids Channel"}, {50000, 20000, true, "Cities Channel"},
        {50000, 20000, true, "Cities Channel"},
    };
    for (int i = 0; i < kChannels; ++i) {
        // A missing channel is tolerated, but a missing predictor for an existing channel raises.
        if (!channels_[i]) continue;
        const PredictorSpec& p = specs[i];
        std::unique_ptr<BlockPredictor> predictor(
            new (std::nothrow) BlockPredictor(*channels_[i], p.range, p.threshold, p.scaled, p.section));
        if (!predictor) STREAM_RAISE("failed to allocate memory");
        channels_[i]->setPredictor(std::move(predictor));
    }
}

// Slots 0 and 2 must stay ImageChannel: planTextureBudget casts them without a check.
void CTM::createChannels(void* directDraw, const void* surfaceDesc, int pixelFormat) {
    // A channel that cannot be had leaves its slot empty.
    channels_[0].reset(new (std::nothrow) ImageChannel(*this, 0, directDraw, surfaceDesc, pixelFormat, mipmaps_));
    channels_[1].reset(new (std::nothrow) DEMChannel(*this, 1, 4));
    channels_[2].reset(new (std::nothrow) ImageChannel(*this, 2, directDraw, surfaceDesc, pixelFormat, mipmaps_));
    for (int i = 3; i < kChannels; ++i) channels_[i].reset(new (std::nothrow) DEMChannel(*this, i, 1));
}

void CTM::getNextCTMName(std::string& name) { retriever_->getNextCTMName(name); }

// Clears ready first and sets it last, so the reading thread finds either no database or a fully
// prepared one. Existing pivots survive the change.
void CTM::openCTM(const std::string& name) {
    ready_ = false;
    retriever_->openCTM(name);
    // While ready is false the reading thread touches neither the queue nor a cache, so the
    // channels load without this lock: no path takes a cache's lock under it.
    for (auto& c : channels_)
        if (c) c->load();
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        activeCount_ = 0;
        // Packs the channels that have data to the front, each with its mask bit: data in channels
        // 0 and 3 only gives {0, 1} and {3, 8}.
        for (int i = 0; i < kChannels; ++i)
            if (channels_[i] && channels_[i]->hasData()) active_[activeCount_++] = {i, 1 << i};
        // Keys predicted for the previous database must not be requested from the new one.
        queue_->reset();
        planTextureBudget();
    }
    // Outside the lock, because a cache's lock may only be taken before this one.
    setCacheSizes();
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        frameCounter_ = 0;
        ready_ = true;
    }
    // A thread that woke while the database was not ready waits again: wake it now.
    retriever_->notifyQueued();
}

void CTM::setCacheSizes() {
    const bool reduced = reducedCaches_;
    // The settings file is looked up once for all its keys: each lookup resolves its path.
    const plat::ini::View ini(streamIniPath());
    // Read in every case; used only when elevations stream.
    const int demCache = setting(ini, "DEM Channel", "Cache", 250);
    // Rows follow the channel number and hold the compressed count, then the decompressed one. The
    // reduced option changes only the defaults of channel 0.
    const int sizes[kChannels][2] = {
        {setting(ini, "Image Channel", "Cache Compress", reduced ? 250 : 350),
         setting(ini, "Image Channel", "Cache Decompress", reduced ? 110 : 150)},
        {0, streamDem_ ? demCache : 10},
        {setting(ini, "MAP Channel", "Cache Compress", 100), setting(ini, "MAP Channel", "Cache Decompress", 36)},
        {0, setting(ini, "Tile Channel", "Cache", 4)},
        {0, setting(ini, "NavAids Channel", "Cache", 9)},
        {0, setting(ini, "Cities Channel", "Cache", 9)},
        {0, setting(ini, "Cities Channel", "Cache", 9)},
    };
    for (int i = 0; i < kChannels; ++i)
        if (channels_[i] && channels_[i]->hasData()) channels_[i]->setCacheSizes(sizes[i][0], sizes[i][1]);
}

// Divides video memory between the image and map channels, either as separate slot counts or as
// one shared pool. The old pool is released first, and stays so if neither channel has data.
void CTM::planTextureBudget() {
    textureCache_->release();
    auto* images = static_cast<ImageChannel*>(channels_[0].get());
    auto* map = static_cast<ImageChannel*>(channels_[2].get());
    const bool hasImages = images && images->hasData(), hasMap = map && map->hasData();
    if (!hasImages && !hasMap) return;
    const int textureSize = images ? images->textureBytes() : map->textureBytes();
    const int fit = textureSize > 0 ? videoMemory_ / textureSize : 0;
    if (videoMemory_ >= kSplitBudgetBytes) {
        const double factor = hasMap ? 0.7 : 1.0;
        // With 67108864 bytes, textures of 32768 bytes and both channels present, fit is 2048:
        // images get 1433 slots and the map the other 615. Without a map the images' factor is
        // 1.0. The floors of 90 and 30 take over when the shares are small.
        int imageSlots = hasImages ? std::max(int(factor * videoMemory_) / textureSize, 90) : 0;
        int mapSlots = hasMap ? std::max(fit - imageSlots, 30) : 0;
        if (imageSlots + mapSlots > fit) imageSlots = 90, mapSlots = 30;
        if (hasImages) {
            images->setDecodedCount(imageSlots);
            images->setUseSharedPool(false);
        }
        if (hasMap) {
            map->setDecodedCount(mapSlots);
            map->setUseSharedPool(false);
        }
        return;
    }
    if (hasImages) {
        images->setUseSharedPool(true);
        // Same key and defaults as in setCacheSizes, so a change to one belongs in the other too.
        const int slots = setting(plat::ini::View(streamIniPath()), "Image Channel", "Cache Decompress",
                                  reducedCaches_ ? 110 : 150);
        images->setDecodedCount(slots);
    }
    if (hasMap) {
        map->setUseSharedPool(true);
        map->setDecodedCount(setting(plat::ini::View(streamIniPath()), "MAP Channel", "Cache Decompress", 36));
    }
    // The pool gets the whole fit, whatever decoded counts the two channels were given above.
    textureCache_->init(fit, images ? images->baseResolution() : 0.0f, kPoolTextureSide, mipmaps_);
}

void CTM::enableFallback(int channel, bool enable) {
    StreamChannel* c = this->channel(channel);
    if (!c || !c->hasData()) STREAM_RAISE("enableFallback failed - invalid channelID");
    c->enableFallback(enable);
}

// Hands out the lowest free id, so a released id is used again. The id is marked as taken only
// after the queue has accepted the pivot.
int CTM::createPivot(int priority) {
    int id = 0;
    while (id < kMaxPivots && pivotInUse_[id]) ++id;
    if (id == kMaxPivots) STREAM_RAISE("createPivot failed - too many pivots");
    std::lock_guard<std::recursive_mutex> lock(lock_);
    queue_->addPivot(id, priority);
    // Adding a pivot sorts the tables again, so the cursor's position may now mean another pivot.
    queue_->restartScan();
    pivotInUse_[id] = true;
    return id;
}

void CTM::releasePivot(int pivotId) {
    if (pivotId < 0 || pivotId >= kMaxPivots || !pivotInUse_[pivotId]) STREAM_RAISE("releasePivot failed - invalid pivot ID");
    pivotInUse_[pivotId] = false;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    queue_->removePivot(pivotId);
    // Later tables moved down one place; a cursor left at position 2 would skip the pivot now at
    // 1.
    queue_->restartScan();
}

// Lets each active channel named in a pivot's mask renew its predictions, and collects the changes
// in queue length for one correction of the total.
void CTM::updatePivots(const PivotRecord* pivots, int count) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    bool changed = false;
    int delta = 0;
    for (int i = 0; i < count; ++i) {
        const PivotRecord& s = pivots[i];
        if (s.pivotID < 0 || s.pivotID >= kMaxPivots || !pivotInUse_[s.pivotID])
            STREAM_RAISE("updatePivots failed - invalid pivot ID");
        // Ids are not positions: the tables are sorted by priority, so the id has to be mapped
        // first.
        CTMQueue::PivotTable& table = queue_->table(queue_->positionOf(s.pivotID));
        for (int a = 0; a < activeCount_; ++a) {
            if (!(s.channelMask & active_[a].bit)) continue;
            StreamChannel* c = channels_[active_[a].index].get();
            if (!c) STREAM_RAISE("updatePivots failed - pivot updated non-active channel");
            // The result is signed. Changes of +5 and -3 raise the total by 2 and still count as
            // changed, because one list grew.
            const int d = c->updatePivot(s, table.channels[active_[a].index]);
            delta += d;
            if (d > 0) changed = true;
        }
    }
    // New keys may lie behind the cursor, where the running scan would reach them late.
    if (changed) queue_->restartScan();
    queue_->addToTotal(delta);
    if (changed) retriever_->notifyQueued();
}

// Takes no lock here, and reports an invalid channel by raising; the returned value is always 0.
int CTM::getBlocksData(int channel, int count, BlockRequest* requests, bool synchronous) {
    if (!validChannel(channel)) STREAM_RAISE("getBlocksData failed - invalid channelID");
    channels_[channel]->getBlocksData(count, requests, synchronous);
    return 0;
}

int CTM::getPendingCount() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return queue_->total();
}

// Weighs the queued keys by channel, counting the lists themselves: 10 keys in channel 0 and 2 in
// channel 3 give 10 + 600 = 610. Channels 4 to 6 add nothing.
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

// Empties the queue before the textures go; setTextureMemory is the way back.
void CTM::releaseTextures() {
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        queue_->reset();
    }
    textureCache_->release();
    for (int i : {0, 2})
        if (channels_[i] && channels_[i]->hasData()) channels_[i]->releaseTextures();
}

// The new slot counts must be planned before the channels restore their textures.
void CTM::setTextureMemory(int bytes) {
    videoMemory_ = bytes;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        planTextureBudget();
    }
    for (int i : {0, 2})
        if (channels_[i] && channels_[i]->hasData()) channels_[i]->restoreTextures();
}

// The first call after openCTM passes on frame 0 and leaves the counter at 1.
void CTM::endFrame() {
    for (int a = 0; a < activeCount_; ++a) channels_[active_[a].index]->newFrame(frameCounter_);
    textureCache_->setFrame(frameCounter_);
    ++frameCounter_;
}

// Null for a number out of range, an empty slot or a channel without data.
const StreamChannel* CTM::validChannel(int channel) const {
    const StreamChannel* c = this->channel(channel);
    return c && c->hasData() ? c : nullptr;
}
