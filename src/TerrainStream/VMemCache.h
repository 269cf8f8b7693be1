#pragma once
// The video-memory texture pool the image channels share in low-video-memory mode. Each batch
// of image requests is planned to need no more textures than the pool holds (groups of fine
// blocks give way to their coarser parent), pool textures are bound to the planned blocks
// (one already holding a block keeps it; else the least recently used free one is loaded from
// the block's system-memory texture) and the results go back into the callers' requests.
#include <cstdint>
#include <memory>
#include <vector>

#include "TerrainStream/BlockRequest.h"

namespace plat::surf {
class Surface;
}
namespace plat::d3d {
class Texture;
}

struct VMemEntry {
    std::shared_ptr<plat::d3d::Texture> texture;
    std::shared_ptr<plat::surf::Surface> surface;
    uint64_t key = ~uint64_t(0);  // all ones: empty
    uint8_t free = 1;             // not used by the current assignment
    int lastFrame = 0;
};

struct VMemRecord {
    BlockRequest request;
    int caller = -1;   // the caller's request, -1 for a parent made by the merge
    int planned = -1;  // index into the planned requests while active
    uint64_t key = 0, parentKey = 0;
    int parent = -1;  // record index at the next level
    int childCount = 0;
    bool active = false;
    int children[5] = {};
};

class VMemCache {
public:
    static constexpr int kSystemTextures = 70;  // a pool asked for with no texture
    static constexpr int kLevels = 16;
    static constexpr int kRecordsPerLevel = 256;

    VMemCache(void* directDraw, const void* surfaceDesc);
    ~VMemCache();

    void init(int count, float scale, int d, bool mipmaps);
    void release();
    void setFrame(int frame) { frame_ = frame; }

    // The batch the channel looks up in place of the callers' requests; returns its count.
    int planRequests(int channelId, int count, const BlockRequest* requests, int coarsestLevel);
    void buildTree(int channelId, int count, const BlockRequest* requests, int coarsestLevel);
    void assignTextures(int channelId, int plannedCount);
    void writeBack(BlockRequest* requests, int count);
    BlockRequest* plannedRequests() { return planned_.data(); }

    uint64_t keyOf(int channelId, const BlockRequest& r) const;

    bool initialised() const { return initialised_; }
    int entryCount() const { return int(entries_.size()); }
    const VMemEntry& entry(int i) const { return entries_[size_t(i)]; }
    bool systemMemory() const { return systemMemory_; }
    float scale() const { return scale_; }
    int d() const { return d_; }
    bool mipmaps() const { return mipmaps_; }
    int frame() const { return frame_; }
    // Texture loads into pool entries since init (a block kept across frames costs none).
    int loads() const { return loads_; }
    void* directDraw() const { return directDraw_; }
    const void* surfaceDesc() const { return surfaceDesc_; }

private:
    uint64_t keyAt(int channelId, float x, float z, int level) const;

    void* directDraw_;
    const void* surfaceDesc_;
    bool initialised_ = false;
    bool systemMemory_ = false;
    float scale_ = 0.0f;
    int d_ = 128;
    bool mipmaps_ = false;
    int frame_ = 0;
    int loads_ = 0;
    std::vector<VMemEntry> entries_;
    std::vector<VMemRecord> records_[kLevels];
    std::vector<BlockRequest> planned_;
    std::vector<uint64_t> plannedKeys_;
    std::vector<int> missing_;
    // Per caller request of the last merged batch: level and record index (-1: none).
    std::vector<std::pair<int, int>> callers_;
    int lastCount_ = 0;
};
