/*
 * Works out which blocks of a channel's layer lie around a pivot, and when that set has to be
 * worked out again. The constructor settles one range and one threshold per level, which then stay
 * fixed. needsUpdate holds two pivot positions against the threshold, while listBlocks turns the
 * rectangle from predictedRect into keys. Callers pass a layer's position in the channel's array;
 * range and threshold are then looked up by that layer's level.
 */
#include "TerrainStream/BlockPredictor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TerrainStream/BlockKey.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamChannel.h"
#include "platform/ini.h"

namespace {
int32_t clampInt(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int32_t(v)); }

// The leading integer as atoi reads it (0 without digits), held inside 32 bits.
int32_t leadingInt(const char* text) { return clampInt(std::strtoll(text, nullptr, 10)); }
}  // namespace

BlockPredictor::BlockPredictor(const StreamChannel& channel, int baseRange, int baseThreshold, bool scaled,
                               const char* section)
    : channel_(channel), scaled_(scaled) {
    for (int i = 0; i < kLevels; ++i) {
        // Scaled values double per level: a base range of 4 gives 4, 8, 16, and 32 at level 3. The
        // product is formed in 64 bits and clamped, so a large base cannot wrap.
        const int64_t f = scaled ? int64_t(1) << i : 1;
        range_[i] = clampInt(int64_t(baseRange) * f);
        threshold_[i] = clampInt(int64_t(baseThreshold) * f);
        if (baseRange <= 0) continue;
        char key[32], value[80];
        std::snprintf(key, sizeof key, "Prediction Quality%d", i);
        plat::ini::getString(section, key, "NULL", value, sizeof value, streamIniPath().c_str());
        const char* comma = std::strchr(value, ',');
        // Without a comma the computed pair stays. Each half is then judged alone: "-2,5" keeps
        // the range but sets the threshold to 5, and "-1,5" switches prediction off for the level.
        if (std::strcmp(value, "NULL") == 0 || !comma) continue;
        const int32_t r = leadingInt(value), t = leadingInt(comma + 1);
        if (r >= -1) range_[i] = r;
        if (t >= 0) threshold_[i] = t;
    }
}

bool BlockPredictor::needsUpdate(const PivotRecord& old, const PivotRecord& now, int layer) const {
    if (layer < 0 || layer >= channel_.layerCount()) return false;
    if (old.pivotID == -1) return true;
    const ChannelLayer& l = channel_.layer(layer);
    const int64_t t = threshold(l.level);
    if (scaled_) return std::abs(double(old.x) - now.x) >= double(t) || std::abs(double(old.z) - now.z) >= double(t);
    // Unscaled thresholds count block steps on this layer's own grid: with a threshold of 2, going
    // from column 10 to 11 is no update, 10 to 12 is one.
    int32_t c0, r0, c1, r1;
    l.toBlock(ChannelLayer::toUnits(old.x, l.resolution), ChannelLayer::toUnits(old.z, l.resolution), c0, r0);
    l.toBlock(ChannelLayer::toUnits(now.x, l.resolution), ChannelLayer::toUnits(now.z, l.resolution), c1, r1);
    return std::llabs(int64_t(c0) - c1) >= t || std::llabs(int64_t(r0) - r1) >= t;
}

bool BlockPredictor::predictedRect(const PivotRecord& s, int layer, int32_t& c0, int32_t& c1, int32_t& r0,
                                   int32_t& r1) const {
    if (layer < 0 || layer >= channel_.layerCount()) return false;
    const ChannelLayer& l = channel_.layer(layer);
    const int32_t range = this->range(l.level);
    if (range < 0) return false;
    const float res = l.resolution;
    int64_t lc0, lc1, lr0, lr1;
    if (scaled_) {
        const double d = double(range) * double(channel_.layer(0).resolution);
        const float dm = float(d > 2e9 ? 2e9 : d);
        int32_t ac, ar, bc, br;
        // Rows grow with z, so this corner (low x, high z) yields the first column and the last
        // row.
        l.toBlock(ChannelLayer::toUnits(s.x - dm, res), ChannelLayer::toUnits(s.z + dm, res), ac, ar);
        l.toBlock(ChannelLayer::toUnits(s.x + dm, res), ChannelLayer::toUnits(s.z - dm, res), bc, br);
        lc0 = ac, lc1 = bc, lr0 = br, lr1 = ar;
    } else {
        int32_t c, r;
        l.toBlock(ChannelLayer::toUnits(s.x, res), ChannelLayer::toUnits(s.z, res), c, r);
        lc0 = int64_t(c) - range, lc1 = int64_t(c) + range, lr0 = int64_t(r) - range, lr1 = int64_t(r) + range;
    }
    if (lc0 < 0) lc0 = 0;
    if (lr0 < 0) lr0 = 0;
    if (lc1 > int64_t(l.widthInBlocks) - 1) lc1 = int64_t(l.widthInBlocks) - 1;
    if (lr1 > int64_t(l.heightInBlocks) - 1) lr1 = int64_t(l.heightInBlocks) - 1;
    // A rectangle wholly off the grid ends up inverted: columns 10 to 14 on a grid 8 wide become
    // 10 to 7.
    if (lc0 > lc1 || lr0 > lr1) return false;
    c0 = int32_t(lc0), c1 = int32_t(lc1), r0 = int32_t(lr0), r1 = int32_t(lr1);
    return true;
}

int BlockPredictor::listBlocks(const PivotRecord& state, int layer, uint64_t* out, int capacity) const {
    int32_t c0, c1, r0, r1;
    if (capacity <= 0 || !predictedRect(state, layer, c0, c1, r0, r1)) return 0;
    const int32_t index = channel_.layer(layer).index;
    int n = 0;
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r) {
            // A full buffer cuts the list short, column by column.
            if (n == capacity) return n;
            out[n++] = BlockKey::make(c, r, index);
        }
    return n;
}
