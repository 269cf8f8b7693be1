#pragma once
// The request queue: per pivot (sorted by priority), channel and level a list of predicted
// block keys, popped pivot by pivot, channel 0 to 6, coarsest level first, last key first.
// Every call runs under the owning CTM's lock.
#include <cstdint>
#include <memory>

#include "TerrainStream/PivotRecord.h"

class CTMQueue {
public:
    static constexpr int kMaxPivots = 16;
    static constexpr int kChannels = 7;
    static constexpr int kLevels = 16;
    static constexpr int kListCapacity = 200;

    struct LevelList {
        uint64_t keys[kListCapacity];
        int32_t count = 0;
    };
    // What one channel predicted for one pivot: the state it predicted from, then its keys.
    struct ChannelBlock {
        PivotRecord state;
        LevelList levels[kLevels];
    };
    struct PivotTable {
        int32_t id = 0;
        int32_t priority = 0;
        ChannelBlock channels[kChannels];
    };
    struct Request {
        int32_t channel = 0;
        uint64_t key = 0;
    };
    struct Cursor {
        int32_t position = 0, channel = 0, level = kLevels - 1;
    };

    CTMQueue();
    ~CTMQueue();
    CTMQueue(const CTMQueue&) = delete;
    CTMQueue& operator=(const CTMQueue&) = delete;

    void reset();
    void clearPivot(int position);
    int addPivot(int id, int priority);
    void removePivot(int id);
    // False when nothing is queued.
    bool pop(Request& out);
    void restartScan() { cursor_ = Cursor(); }

    int pivotCount() const { return pivotCount_; }
    PivotTable& table(int position) { return *tables_[position]; }
    const PivotTable& table(int position) const { return *tables_[position]; }
    int positionOf(int id) const { return id >= 0 && id < kMaxPivots ? map_[id] : -1; }
    int32_t total() const { return total_; }
    void addToTotal(int32_t delta) { total_ += delta; }
    const Cursor& cursor() const { return cursor_; }
    const Request& lastPopped() const { return last_; }

private:
    int pivotCount_ = 0;
    std::unique_ptr<PivotTable> tables_[kMaxPivots];
    int32_t map_[kMaxPivots];
    int32_t total_ = 0;
    Cursor cursor_;
    Request last_;
};
