#pragma once
// Turns a pivot position into the keys of the blocks a channel wants around it, layer by layer.
// Ranges and thresholds count blocks; scaled ones grow with the level and count base samples
// (range) and metres (threshold).
#include <cstdint>

#include "TerrainStream/PivotRecord.h"

class StreamChannel;

class BlockPredictor {
public:
    static constexpr int kLevels = 16;

    // Non-positive base ranges read no settings; otherwise "Prediction Quality<level>" of the
    // channel's section may override each level's range and threshold.
    BlockPredictor(const StreamChannel& channel, int baseRange, int baseThreshold, bool scaled, const char* section);
    virtual ~BlockPredictor() = default;

    // layer: a position in the channel's sorted layer array.
    virtual bool needsUpdate(const PivotRecord& old, const PivotRecord& now, int layer) const;
    virtual int listBlocks(const PivotRecord& state, int layer, uint64_t* out, int capacity) const;
    // The predicted columns and rows, clamped to the layer's grid; false when none.
    bool predictedRect(const PivotRecord& state, int layer, int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) const;

    int range(int level) const { return level >= 0 && level < kLevels ? range_[level] : -1; }
    int threshold(int level) const { return level >= 0 && level < kLevels ? threshold_[level] : 0; }
    bool scaled() const { return scaled_; }

private:
    const StreamChannel& channel_;
    bool scaled_;
    int range_[kLevels];
    int threshold_[kLevels];
};
