// The request queue: pivots by priority, channels 0 to 6, coarsest level first, last key first.
#include <gtest/gtest.h>

#include <vector>

#include "TerrainStream/CTMQueue.h"

namespace {

// Puts keys straight into the queue's level lists and checks the order in which pop returns them.
// Filling a list this way bypasses the queue's own count, so put also raises the total. It looks
// the pivot up by id each time, because positions follow priority and shift as pivots come and go.
void put(CTMQueue& q, int id, int channel, int level, std::vector<uint64_t> keys) {
    CTMQueue::LevelList& l = q.table(q.positionOf(id)).channels[channel].levels[level];
    for (uint64_t k : keys) l.keys[l.count++] = k;
    q.addToTotal(int32_t(keys.size()));
}

std::vector<uint64_t> drain(CTMQueue& q) {
    std::vector<uint64_t> out;
    CTMQueue::Request r;
    while (q.pop(r)) out.push_back(r.key);
    return out;
}

TEST(CtmQueueTest, PopsByPriorityThenChannelThenCoarsestLevelThenLastKey) {
    CTMQueue q;
    q.addPivot(0, 5);
    q.addPivot(1, 1);
    EXPECT_EQ(q.positionOf(1), 0) << "priority 1 sorts first";
    put(q, 0, 0, 15, {100});
    put(q, 1, 1, 3, {1, 2});
    put(q, 1, 1, 15, {3});
    put(q, 1, 0, 0, {4});
    // Pivot 1 goes first: channel 0 gives 4, then channel 1 gives level 15 (3) before level 3 (2,
    // then 1). Pivot 0's key 100 comes last despite its channel 0.
    EXPECT_EQ(drain(q), (std::vector<uint64_t>{4, 3, 2, 1, 100}));
    EXPECT_EQ(q.total(), 0);
}

TEST(CtmQueueTest, AnEmptyPopLeavesTheCursor) {
    CTMQueue q;
    q.addPivot(0, 0);
    put(q, 0, 2, 7, {9});
    CTMQueue::Request r;
    ASSERT_TRUE(q.pop(r));
    EXPECT_EQ(r.channel, 2);
    const CTMQueue::Cursor at = q.cursor();
    EXPECT_FALSE(q.pop(r));
    EXPECT_EQ(q.cursor().position, at.position);
    EXPECT_EQ(q.cursor().channel, at.channel);
    EXPECT_EQ(q.cursor().level, at.level);
}

TEST(CtmQueueTest, KeysBehindTheCursorAreStillFoundAndTheTotalStaysExact) {
    CTMQueue q;
    q.addPivot(0, 0);
    put(q, 0, 3, 10, {1});
    CTMQueue::Request r;
    ASSERT_TRUE(q.pop(r));
    put(q, 0, 0, 15, {2});  // behind the cursor, no restart
    ASSERT_TRUE(q.pop(r));
    EXPECT_EQ(r.key, 2u);
    // The lists are empty but the total says 3. The failed pop must bring it back to 0.
    q.addToTotal(3);  // a stale count with nothing queued
    EXPECT_FALSE(q.pop(r));
    EXPECT_EQ(q.total(), 0);
}

TEST(CtmQueueTest, RemovingAPivotSubtractsExactlyItsKeys) {
    CTMQueue q;
    q.addPivot(4, 2);
    q.addPivot(7, 1);
    q.addPivot(9, 3);
    put(q, 4, 1, 0, {1, 2, 3});
    put(q, 4, 6, 15, {4});
    put(q, 7, 0, 5, {5, 6});
    put(q, 9, 2, 2, {7});
    q.removePivot(4);
    // Seven keys less the four of pivot 4, which lie in two channels.
    EXPECT_EQ(q.total(), 3);
    EXPECT_EQ(q.pivotCount(), 2);
    EXPECT_EQ(q.positionOf(4), -1);
    EXPECT_EQ(q.positionOf(7), 0);
    EXPECT_EQ(q.positionOf(9), 1);
    q.restartScan();
    EXPECT_EQ(drain(q), (std::vector<uint64_t>{6, 5, 7}));
}

}  // namespace
