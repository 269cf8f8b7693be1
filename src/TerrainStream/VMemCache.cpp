/*
 * Shares a fixed pool of textures between image channels: each batch of block requests is cut down
 * to the pool's size, pool textures are bound to what remains, and the answers are copied back to
 * the callers. A batch goes through planRequests, the channel's lookup on plannedRequests(),
 * assignTextures and writeBack, in that order, since each step reads what earlier ones left in
 * planned_, records_ and callers_. Blocks are matched by a 64-bit key of channel, level, column
 * and row. Entries keep their key from frame to frame, so a block still held needs no new load.
 */
#include "TerrainStream/VMemCache.h"

#include <algorithm>
#include <new>
#include <utility>

#include "TerrainStream/ImageTextureCache.h"
#include "TerrainStream/StreamException.h"
#include "platform/video/d3d.h"
#include "platform/video/surf.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/VMemCache";
constexpr uint64_t kEmpty = ~uint64_t(0);
// Column and row take 28 bits each in a key.
constexpr uint64_t kField = (uint64_t(1) << 28) - 1;

// High 32 bits signed, then the low 32 bits unsigned.
bool keyLess(uint64_t a, uint64_t b) {
    // Keys of one channel and level share their top 8 bits, so within a level this orders by
    // column, then by row.
    const int32_t ha = int32_t(uint32_t(a >> 32)), hb = int32_t(uint32_t(b >> 32));
    if (ha != hb) return ha < hb;
    return uint32_t(a) < uint32_t(b);
}
}  // namespace

VMemCache::VMemCache(void* directDraw, const void* surfaceDesc) : directDraw_(directDraw), surfaceDesc_(surfaceDesc) {
    // buildTree holds references into a level while it appends parents to the next; this room and
    // its limit of kRecordsPerLevel keep the vectors from reallocating.
    for (auto& level : records_) level.reserve(kRecordsPerLevel);
}

VMemCache::~VMemCache() { release(); }

// Drops the old pool first, so every pointer handed out from it must be out of use by then. A
// count below 1 asks for kSystemTextures textures in system memory instead of video memory.
void VMemCache::init(int count, float scale, int d, bool mipmaps) {
    using namespace plat::surf;
    release();
    systemMemory_ = count < 1;
    const int n = systemMemory_ ? kSystemTextures : count;
    try {
        entries_.assign(size_t(n), VMemEntry());
    } catch (const std::bad_alloc&) {
        STREAM_RAISE("failed to allocate memory");
    }
    scale_ = scale;
    d_ = d;
    mipmaps_ = mipmaps;
    initialised_ = true;
    for (VMemEntry& e : entries_) {
        e.lastFrame = frame_;
        // Without a display device (tools, tests of the budget) the pool is only counted.
        if (!directDraw_ || !surfaceDesc_) continue;
        const unsigned kind = (systemMemory_ ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY) | DDSCAPS_ALLOCONLOAD;
        bool surfaceFailed = false;
        if (!createBlockTexture(directDraw_, surfaceDesc_, d, kind, mipmaps, e.surface, e.texture, surfaceFailed)) {
            release();
            if (surfaceFailed) STREAM_RAISE("DirectDraw failed");
            STREAM_RAISE("Direct3D failed");
        }
    }
    // The size of planned_ is the pool size the planning methods go by, so it is set only once
    // every texture has been made; after a failed creation it stays 0.
    planned_.assign(size_t(n), BlockRequest());
    plannedKeys_.assign(size_t(n), 0);
    missing_.assign(size_t(n), 0);
}

// Callers hold raw texture pointers from writeBack, which do not keep a texture alive once the
// entries let go of it.
void VMemCache::release() {
    initialised_ = false;
    systemMemory_ = false;
    entries_.clear();
    planned_.clear();
    plannedKeys_.clear();
    missing_.clear();
    callers_.clear();
    lastCount_ = 0;
}

uint64_t VMemCache::keyAt(int channelId, float x, float z, int level) const {
    const float s = scale_ > 0.0f ? scale_ : 1.0f;
    // A block at a level spans d << level units, so one step coarser halves the index. With scale
    // 1 and d 128, x = 1000 falls in column 7 at level 0, 3 at level 1 and 1 at level 2.
    const int shift = std::clamp(level, 0, 31);
    const int d = d_ > 0 ? d_ : 1;
    // The clamp keeps the quotient within what the integer conversion can hold.
    const int64_t ux = int64_t(std::clamp(x / s, -2e9f, 2e9f)), uz = int64_t(std::clamp(z / s, -2e9f, 2e9f));
    const uint64_t column = uint64_t((ux >> shift) / d) & kField;
    const uint64_t row = uint64_t((uz >> shift) / d) & kField;
    // From the low end: row in bits 0 to 27, column in 28 to 55, level in 56 to 60, channel from
    // bit 61 up. The mask on column and row stops a negative index from spilling into the fields
    // above.
    return ((((uint64_t(channelId) << 5) | uint64_t(level & 31)) << 28 | column) << 28) | row;
}

uint64_t VMemCache::keyOf(int channelId, const BlockRequest& r) const { return keyAt(channelId, r.x, r.z, r.quality); }

// Files the requests by level, sorts them, then links each record to its parent one level up,
// adding an inactive parent where none was requested. Links and callers_ are indexes into
// records_, so they can be taken only after the sort; later parents go on the end and move
// nothing.
void VMemCache::buildTree(int channelId, int count, const BlockRequest* requests, int coarsestLevel) {
    for (auto& level : records_) level.clear();
    callers_.assign(size_t(count), {-1, -1});
    for (int i = 0; i < count; ++i) {
        const int l = requests[i].quality;
        // The workspace holds 256 records a level; a request beyond waits for a later frame.
        if (l < 0 || l >= kLevels || int(records_[l].size()) >= kRecordsPerLevel) continue;
        VMemRecord r;
        r.request = requests[i];
        r.caller = i;
        r.key = keyOf(channelId, requests[i]);
        r.parentKey = keyAt(channelId, requests[i].x, requests[i].z, l + 1);
        r.active = true;
        records_[l].push_back(r);
    }
    for (auto& level : records_) {
        std::stable_sort(level.begin(), level.end(),
                         [](const VMemRecord& a, const VMemRecord& b) { return keyLess(a.key, b.key); });
    }
    for (int l = 0; l < kLevels; ++l)
        for (size_t k = 0; k < records_[l].size(); ++k)
            if (records_[l][k].caller >= 0) callers_[size_t(records_[l][k].caller)] = {l, int(k)};
    const int top = std::min(coarsestLevel, kLevels - 2);
    // Going from fine to coarse lets a parent added at one level get a parent of its own on the
    // next pass.
    for (int l = 0; l <= top; ++l) {
        std::vector<VMemRecord>& here = records_[l];
        std::vector<VMemRecord>& up = records_[l + 1];
        for (size_t k = 0; k < here.size(); ++k) {
            VMemRecord& r = here[k];
            int p = -1;
            for (size_t j = 0; j < up.size(); ++j)
                if (up[j].key == r.parentKey) {
                    p = int(j);
                    break;
                }
            if (p < 0) {
                if (int(up.size()) >= kRecordsPerLevel) continue;  // no parent: this block cannot merge
                VMemRecord parent;
                parent.request = r.request;
                parent.request.quality = l + 1;
                parent.request.block = nullptr;
                parent.request.texture = nullptr;
                parent.key = r.parentKey;
                parent.parentKey = keyAt(channelId, r.request.x, r.request.z, l + 2);
                parent.active = false;
                up.push_back(parent);
                p = int(up.size()) - 1;
            }
            r.parent = p;
            VMemRecord& parent = up[size_t(p)];
            // childCount goes on counting past the five children that are stored, as requests for
            // the same block each add a child.
            if (parent.childCount < 5) parent.children[parent.childCount] = int(k);
            ++parent.childCount;
        }
    }
}

int VMemCache::planRequests(int channelId, int count, const BlockRequest* requests, int coarsestLevel) {
    const int pool = int(planned_.size());
    lastCount_ = count;
    // A batch that fits is passed on unchanged and no tree is built; writeBack makes the same
    // comparison, so it must be given the same count.
    if (count <= pool) {
        std::copy(requests, requests + count, planned_.begin());
        return count;
    }
    buildTree(channelId, count, requests, coarsestLevel);
    int needed = 0;
    // Counts the active records, that is the textures the batch would take before any merge.
    for (const auto& level : records_) needed += int(level.size()) - int(std::count_if(level.begin(), level.end(), [](const VMemRecord& r) { return !r.active; }));
    const int top = std::min(coarsestLevel, kLevels - 2);
    std::vector<int> order;
    for (int l = 0; l <= top && needed > pool; ++l) {
        std::vector<VMemRecord>& here = records_[l];
        // Parents appended by the tree are not in key order: walk an order by key.
        order.resize(here.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = int(k);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keyLess(here[size_t(a)].key, here[size_t(b)].key); });
        for (int k : order) {
            if (needed <= pool) break;
            VMemRecord& r = here[size_t(k)];
            if (!r.active || r.parent < 0) continue;
            r.active = false;
            VMemRecord& parent = records_[l + 1][size_t(r.parent)];
            // The first child to merge swaps itself for its parent and saves nothing; each later
            // one saves a texture. Four active siblings under an inactive parent go 4, 4, 3, 2, 1.
            // The walk stops as soon as the batch fits, so a parent may be active beside children
            // not yet merged.
            if (parent.active)
                --needed;
            else
                parent.active = true;
        }
    }
    // Coarsest first, in key order within a level; what does not fit the pool waits.
    int n = 0;
    for (int l = std::min(coarsestLevel, kLevels - 1); l >= 0; --l) {
        std::vector<VMemRecord>& here = records_[l];
        order.resize(here.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = int(k);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keyLess(here[size_t(a)].key, here[size_t(b)].key); });
        for (int k : order) {
            VMemRecord& r = here[size_t(k)];
            // Reset for inactive and left-over records too, as writeBack takes -1 to mean that no
            // block was planned.
            r.planned = -1;
            if (!r.active || n >= pool) continue;
            r.planned = n;
            planned_[size_t(n)] = r.request;
            // The request may be a parent's or carry a caller's old pointers, so the lookup has to
            // fill both in afresh.
            planned_[size_t(n)].block = nullptr;
            planned_[size_t(n)].texture = nullptr;
            ++n;
        }
    }
    return n;
}

// Expects the lookup to have set block and texture in planned_. Blocks already in the pool are
// claimed first, so that no load for a missing block can take over a texture this batch still
// needs.
void VMemCache::assignTextures(int channelId, int plannedCount) {
    const int n = std::min(plannedCount, int(planned_.size()));
    for (VMemEntry& e : entries_) e.free = 1;
    int missing = 0;
    for (int i = 0; i < n; ++i) {
        BlockRequest& r = planned_[size_t(i)];
        // The lookup found nothing for this request; it takes no entry and stays null.
        if (!r.block) continue;
        const uint64_t key = keyOf(channelId, r);
        plannedKeys_[size_t(i)] = key;
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const VMemEntry& e) { return e.key == key; });
        if (it != entries_.end() && it->texture) {
            it->free = 0;
            it->lastFrame = frame_;
            r.texture = it->texture.get();
            r.block = r.texture;
        } else {
            // Holds an index into planned_, not entries_, so the sort below does not upset it.
            missing_[size_t(missing++)] = i;
        }
    }
    // Least recently used first, ties kept in their order. An insertion sort gives the stable
    // order a merge sort gives, without the buffer that takes from the heap at every call: the
    // near cells ask for their blocks one at a time, some sixty calls a frame, and most entries
    // stand in order from the call before.
    for (size_t i = 1; i < entries_.size(); ++i) {
        if (entries_[i - 1].lastFrame <= entries_[i].lastFrame) continue;
        VMemEntry moved = std::move(entries_[i]);
        size_t j = i;
        // Only strictly later frames are shifted, which keeps ties in order: frames 7, 7, 3 become
        // 3, 7, 7.
        for (; j > 0 && entries_[j - 1].lastFrame > moved.lastFrame; --j) entries_[j] = std::move(entries_[j - 1]);
        entries_[j] = std::move(moved);
    }
    size_t next = 0;
    for (int m = 0; m < missing; ++m) {
        BlockRequest& r = planned_[size_t(missing_[size_t(m)])];
        while (next < entries_.size() && !entries_[next].free) ++next;
        // Entries have no texture when the pool was set up without a device, and then every block
        // ends here.
        if (next >= entries_.size() || !entries_[next].texture) {
            r.block = r.texture = nullptr;  // the pool is spent: the block waits
            continue;
        }
        VMemEntry& e = entries_[next++];
        const plat::d3d::Texture* source = r.texture;
        e.lastFrame = frame_;
        e.free = 0;
        if (!source || !source->surface() || e.texture->load(*source->surface()) != plat::surf::D3D_OK) {
            // The texture may no longer hold its old block, so its key must not match in a later
            // batch.
            e.key = kEmpty;
            STREAM_RAISE("D3D failed to load texture to video memory");
        }
        ++loads_;
        e.key = plannedKeys_[size_t(missing_[size_t(m)])];
        r.texture = e.texture.get();
        r.block = r.texture;
    }
}

void VMemCache::writeBack(BlockRequest* requests, int count) {
    const int pool = int(planned_.size());
    if (count <= pool) {
        for (int i = 0; i < count; ++i) {
            requests[i].block = planned_[size_t(i)].block;
            requests[i].texture = planned_[size_t(i)].texture;
            requests[i].quality = planned_[size_t(i)].quality;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        BlockRequest& out = requests[i];
        out.block = nullptr;
        out.texture = nullptr;
        if (size_t(i) >= callers_.size() || callers_[size_t(i)].first < 0) continue;
        int l = callers_[size_t(i)].first, k = callers_[size_t(i)].second;
        // Climbs from the caller's own record to the first active one, the block that stands in
        // for it after merging. A request of quality 1 merged once gets the parent's block and
        // quality 2.
        while (l < kLevels && k >= 0 && !records_[l][size_t(k)].active) {
            k = records_[l][size_t(k)].parent;
            ++l;
        }
        if (l >= kLevels || k < 0) continue;
        const VMemRecord& r = records_[l][size_t(k)];
        // Left out for lack of room: the caller keeps null pointers and its own quality.
        if (r.planned < 0) continue;
        out.block = planned_[size_t(r.planned)].block;
        out.texture = planned_[size_t(r.planned)].texture;
        out.quality = planned_[size_t(r.planned)].quality;
    }
}
