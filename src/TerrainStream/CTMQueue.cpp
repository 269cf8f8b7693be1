/*
 * Keeps predicted block keys in fixed lists and hands them out one at a time. Tables stay sorted
 * by ascending priority value, and the map from id to position is renewed whenever they move. The
 * cursor lets pop resume where it last found a key, so callers restart the scan after adding keys
 * or moving tables.
 */
#include "TerrainStream/CTMQueue.h"

#include <algorithm>
#include <new>

#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/CTMQueue";

bool comparePivotPriority(const std::unique_ptr<CTMQueue::PivotTable>& a, const std::unique_ptr<CTMQueue::PivotTable>& b) {
    return a->priority < b->priority;
}
}  // namespace

CTMQueue::CTMQueue() {
    std::fill(std::begin(map_), std::end(map_), -1);
    reset();
}

CTMQueue::~CTMQueue() = default;

// Drops the keys but keeps the pivots and their order.
void CTMQueue::reset() {
    for (int p = 0; p < pivotCount_; ++p) clearPivot(p);
    total_ = 0;
    cursor_ = Cursor();
}

void CTMQueue::clearPivot(int position) {
    PivotTable& t = *tables_[position];
    for (ChannelBlock& c : t.channels) {
        c.state.pivotID = -1;
        for (LevelList& l : c.levels) l.count = 0;
    }
}

int CTMQueue::addPivot(int id, int priority) {
    std::unique_ptr<PivotTable> t(new (std::nothrow) PivotTable);
    if (!t) STREAM_RAISE("failed to allocate memory");
    for (ChannelBlock& c : t->channels) c.state = PivotRecord();
    t->id = id;
    t->priority = priority;
    tables_[pivotCount_] = std::move(t);
    clearPivot(pivotCount_);
    ++pivotCount_;
    // Stable, so pivots of equal priority keep their order; positions may shift, hence the full
    // map update below.
    std::stable_sort(tables_, tables_ + pivotCount_, comparePivotPriority);
    for (int i = 0; i < pivotCount_; ++i) map_[tables_[i]->id] = i;
    return pivotCount_;
}

void CTMQueue::removePivot(int id) {
    const int p = positionOf(id);
    if (p < 0) return;
    // The pivot's unread keys leave the total before its table is destroyed.
    for (const ChannelBlock& c : tables_[p]->channels)
        for (const LevelList& l : c.levels) total_ -= l.count;
    map_[id] = -1;
    tables_[p].reset();
    for (int i = p + 1; i < pivotCount_; ++i) {
        tables_[i - 1] = std::move(tables_[i]);
        map_[tables_[i - 1]->id] = i - 1;
    }
    --pivotCount_;
}

bool CTMQueue::pop(Request& out) {
    if (total_ <= 0) return false;
    // The scan stops at the last pivot table; keys left behind the cursor (a list refilled
    // without a restart) are found by one more pass from the front.
    for (int pass = 0; pass < 2; ++pass) {
        Cursor c = cursor_;
        while (c.position < pivotCount_) {
            LevelList& list = tables_[c.position]->channels[c.channel].levels[c.level];
            if (list.count > 0) {
                cursor_ = c;
                // Lowered first, so it indexes the last key: a count of 3 yields keys[2].
                --list.count;
                --total_;
                last_.channel = c.channel;
                last_.key = list.keys[list.count];
                out = last_;
                return true;
            }
            // After level 0 of channel 6 comes level 15 of channel 0 in the next table.
            if (--c.level < 0) {
                c.level = kLevels - 1;
                if (++c.channel == kChannels) {
                    c.channel = 0;
                    ++c.position;
                }
            }
        }
        cursor_ = Cursor();
    }
    // Nothing anywhere: the count was stale, so it is made exact.
    total_ = 0;
    return false;
}
