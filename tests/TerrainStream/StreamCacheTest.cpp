// Block keys, the cache hash and the slot choice of a cache without a channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "TerrainStream/BlockKey.h"
#include "TerrainStream/Cache.h"
#include "TerrainStream/CacheHash.h"
#include "TerrainStream/PrepAction.h"

namespace {

TEST(StreamCacheTest, KeysSplitIntoHalvesAndBuckets) {
    const uint64_t k = BlockKey::make(3, 5, 2);
    // Column 3 appears as 0x30 in the high half, while row 5 and level 2 share the low half as
    // 0x502. The expected buckets fit a sum of the three parts modulo 127: 3 + 5 + 2 = 10, and 100
    // + 30 + 0 = 130 leaves 3.
    EXPECT_EQ(BlockKey::high(k), 0x30u);
    EXPECT_EQ(BlockKey::low(k), 0x502u);
    EXPECT_EQ(CacheHash::bucketOf(k), 10);
    EXPECT_EQ(CacheHash::bucketOf(BlockKey::make(100, 30, 0)), 3);
    // A negative column still lands in a bucket.
    const int b = CacheHash::bucketOf(BlockKey::make(-200, 1, 0));
    // A C++ remainder takes the sign of the dividend, so a plain one for a negative sum could fall
    // below 0 and index in front of the buckets.
    EXPECT_GE(b, 0);
    EXPECT_LT(b, CacheHash::kBuckets);
}

TEST(StreamCacheTest, HashFindsTheNewestNodeAndRemovesOne) {
    CacheHash h;
    const uint64_t a = BlockKey::make(1, 2, 0), b = BlockKey::make(2, 1, 0);  // one bucket
    ASSERT_EQ(CacheHash::bucketOf(a), CacheHash::bucketOf(b));
    h.insert(a, 4);
    h.insert(b, 7);
    EXPECT_EQ(h.find(a), 4);
    EXPECT_EQ(h.find(b), 7);
    // Both keys hang in one bucket, so taking out b must leave the way to a intact.
    h.remove(b);
    EXPECT_EQ(h.find(b), -1);
    EXPECT_EQ(h.find(a), 4);
    h.clear();
    EXPECT_EQ(h.find(a), -1);
}

// A small cache without a channel or budget. Each put stores eight equal bytes, so a single byte
// is enough to tell which block a slot holds.
struct CacheFixture {
    explicit CacheFixture(int count, int size = 16) : cache(nullptr, nullptr) { cache.resize(count, size); }
    bool put(uint64_t key, uint8_t fill) {
        std::vector<uint8_t> b(8, fill);
        return cache.storeBlock(key, b.data(), int32_t(b.size()));
    }
    // This is a real lookup with side effects: a hit renews the slot's stamp and lends the slot to
    // the current frame, so where a test calls it matters. A miss gives 0, the same as a block
    // filled with 0.
    uint8_t firstByte(uint64_t key) {
        const uint8_t* p = nullptr;
        cache.lookup(key, &p, false);
        return p ? p[0] : 0;
    }
    Cache cache;
};

TEST(StreamCacheTest, ProtectedSlotsStoreNothingUnlessAllocationIsForced) {
    CacheFixture f(3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.put(BlockKey::make(i, 0, 0), uint8_t(10 + i)));
    // Forcing is on by default and would let the store below replace a protected slot.
    f.cache.setForceAllocation(false);
    EXPECT_FALSE(f.put(BlockKey::make(9, 0, 0), 99)) << "every slot is protected until frame 10";
    EXPECT_EQ(f.cache.slotOf(BlockKey::make(9, 0, 0)), -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.firstByte(BlockKey::make(i, 0, 0)), 10 + i);
    // Blocks stored at frame 0 carry the stamp 0 + 10 = 10, which protects them up to frame 9. At
    // frame 10 all three are free again, and the search after slot 2 wraps to slot 0.
    f.cache.setFrame(10);
    EXPECT_TRUE(f.put(BlockKey::make(9, 0, 0), 99)) << "protection has run out";
    EXPECT_EQ(f.cache.lastSlot(), 0);
}

TEST(StreamCacheTest, ForcedAllocationTakesTheOldestStampAndTheSlotAfterLastSlotOnTies) {
    CacheFixture f(4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.put(BlockKey::make(i, 0, 0), uint8_t(i)));
    ASSERT_EQ(f.cache.lastSlot(), 3);
    // All stamps equal: the slot after lastSlot (wrapping to 0).
    ASSERT_TRUE(f.put(BlockKey::make(7, 0, 0), 70));
    EXPECT_EQ(f.cache.lastSlot(), 0);
    EXPECT_EQ(f.cache.slotOf(BlockKey::make(0, 0, 0)), -1) << "the replaced key leaves the hash";
    // Hits at a later frame renew slots 0 and 1, so the oldest stamp is first found in slot 2.
    f.cache.setFrame(5);
    // Key 7 sits in slot 0 and key 1 in slot 1; the hits raise both stamps to 5 + 10 = 15. Slots 2
    // and 3 stay at 10, and the search, which starts after slot 0, meets slot 2 first.
    EXPECT_EQ(f.firstByte(BlockKey::make(7, 0, 0)), 70);
    EXPECT_EQ(f.firstByte(BlockKey::make(1, 0, 0)), 1);
    ASSERT_TRUE(f.put(BlockKey::make(8, 0, 0), 80));
    EXPECT_EQ(f.cache.lastSlot(), 2);
}

// The renderer reads the blocks a frame's lookups gave it without the lock: the reading thread
// may not take their slots before the next frame, however hard it is pressed.
TEST(StreamCacheTest, SlotsLentToTheFrameAreNotTakenByTheReaderEvenWhenForced) {
    CacheFixture f(3);
    // The store runs on a thread other than the one that does the lookups, as the reader's does.
    // Joining at once keeps the steps in a fixed order and makes it sound to read the result
    // afterwards.
    auto readerPut = [&](uint64_t key, uint8_t fill) {
        bool stored = false;
        std::thread t([&] { stored = f.put(key, fill); });
        t.join();
        return stored;
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(readerPut(BlockKey::make(i, 0, 0), uint8_t(10 + i)));
    f.cache.setFrame(20);  // every stamp has run out
    ASSERT_TRUE(f.cache.forceAllocation());
    // These two lookups lend slots 0 and 2 to frame 20, which leaves slot 1 as the only one the
    // reader may take.
    EXPECT_EQ(f.firstByte(BlockKey::make(0, 0, 0)), 10);
    EXPECT_EQ(f.firstByte(BlockKey::make(2, 0, 0)), 12);
    ASSERT_TRUE(readerPut(BlockKey::make(7, 0, 0), 70)) << "the slot the frame did not read";
    EXPECT_EQ(f.cache.lastSlot(), 1);
    // Checking key 7 lends slot 1 as well, and that is why the next store is refused even with
    // forcing on.
    EXPECT_EQ(f.firstByte(BlockKey::make(7, 0, 0)), 70);
    EXPECT_FALSE(readerPut(BlockKey::make(8, 0, 0), 80)) << "every slot is lent to the frame now";
    for (int i : {0, 2}) EXPECT_EQ(f.firstByte(BlockKey::make(i, 0, 0)), 10 + i);
    EXPECT_EQ(f.firstByte(BlockKey::make(7, 0, 0)), 70);
    // The hits at frame 20 left stamps of 30, so at frame 21 it is forcing that lets the store
    // through; only the loans ended with the old frame.
    f.cache.setFrame(21);
    EXPECT_TRUE(readerPut(BlockKey::make(8, 0, 0), 80)) << "a new frame gives the slots back";
}

// A reading thread stores blocks as fast as it can into a cache whose slots a frame holds.
// Run under ThreadSanitizer too: the frame reads its blocks without the cache's lock.
TEST(StreamCacheTest, AReaderForcedToAllocateLeavesTheFrameSlotsAlone) {
    // Five of the eight slots are held by the frame, which leaves three for the reader to
    // overwrite again and again.
    constexpr int kSlots = 8, kHeld = 5, kSize = 64;
    Cache cache(nullptr, nullptr);
    cache.resize(kSlots, kSize);
    cache.setForceAllocation(true);
    std::vector<uint8_t> fill(kSize);
    for (int i = 0; i < kHeld; ++i) {
        std::fill(fill.begin(), fill.end(), uint8_t(100 + i));
        ASSERT_TRUE(cache.storeBlock(BlockKey::make(i, 0, 0), fill.data(), kSize));
    }
    cache.setFrame(50);  // nothing is protected by its stamp any more
    const uint8_t* held[kHeld] = {};
    int32_t slots[kHeld] = {};
    for (int i = 0; i < kHeld; ++i) {
        // The lookup is what lends the slot; the pointers it returns are read below without the
        // lock until the reader is done.
        ASSERT_EQ(cache.lookup(BlockKey::make(i, 0, 0), &held[i], false), kSize);
        ASSERT_NE(held[i], nullptr);
        slots[i] = cache.slotOf(BlockKey::make(i, 0, 0));
    }
    std::atomic<bool> done{false};
    std::atomic<int> stored{0};
    std::thread reader([&] {
        std::vector<uint8_t> b(kSize);
        for (int k = 0; k < 4000; ++k) {
            std::fill(b.begin(), b.end(), uint8_t(k));
            // Keys from 1000 in row 1 never match a held key, so each store needs a slot instead
            // of just renewing a block.
            if (cache.storeBlock(BlockKey::make(1000 + k, 1, 0), b.data(), kSize)) ++stored;
        }
        done = true;
    });
    int passes = 0;
    // The second condition ensures one full comparison even if the reader finishes before this
    // loop starts.
    while (!done.load() || passes == 0) {
        for (int i = 0; i < kHeld; ++i)
            for (int j = 0; j < kSize; ++j) ASSERT_EQ(held[i][j], 100 + i) << "block " << i << " byte " << j;
        ++passes;
    }
    reader.join();
    EXPECT_GT(stored.load(), 0) << "the free slots still took blocks";
    std::lock_guard<std::recursive_mutex> lock(cache.lock());
    for (int i = 0; i < kHeld; ++i) {
        // The same slot and the same key together show that a held block was neither moved nor
        // replaced.
        EXPECT_EQ(cache.slotOf(BlockKey::make(i, 0, 0)), slots[i]) << i;
        EXPECT_EQ(cache.entry(slots[i]).key, BlockKey::make(i, 0, 0)) << i;
    }
}

TEST(StreamCacheTest, AHeldKeyIsRenewedNotStoredTwice) {
    CacheFixture f(4);
    ASSERT_TRUE(f.put(BlockKey::make(1, 1, 0), 5));
    f.cache.setFrame(3);
    ASSERT_TRUE(f.put(BlockKey::make(1, 1, 0), 6));
    EXPECT_EQ(f.cache.lastSlot(), 0) << "no second slot for the key";
    EXPECT_EQ(f.cache.entry(0).stamp, 3 + 10);
    // The second store returned true, yet the old byte 5 remains: for a key already held only the
    // stamp is renewed and the new bytes are dropped.
    EXPECT_EQ(f.firstByte(BlockKey::make(1, 1, 0)), 5);
    EXPECT_TRUE(f.cache.touch(BlockKey::make(1, 1, 0)));
    EXPECT_FALSE(f.cache.touch(BlockKey::make(2, 2, 0)));
}

TEST(StreamCacheTest, FreeAndResetForgetEveryKey) {
    CacheFixture f(2);
    ASSERT_TRUE(f.put(BlockKey::make(1, 0, 0), 1));
    // A reset empties the cache but keeps its slots, so the next store works at once; after free
    // there are no slots left to store into.
    f.cache.reset();
    EXPECT_EQ(f.cache.slotOf(BlockKey::make(1, 0, 0)), -1);
    ASSERT_TRUE(f.put(BlockKey::make(1, 0, 0), 1));
    f.cache.free();
    EXPECT_EQ(f.cache.slotCount(), 0);
    const uint8_t* p = nullptr;
    EXPECT_EQ(f.cache.lookup(BlockKey::make(1, 0, 0), &p, false), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(f.put(BlockKey::make(1, 0, 0), 1)) << "a cache without slots drops blocks";
}

TEST(StreamCacheTest, AResizeToTheSameSlotsKeepsTheSlabButNoBlock) {
    CacheFixture f(3);
    ASSERT_TRUE(f.put(BlockKey::make(1, 0, 0), 7));
    const uint8_t* slab = f.cache.entry(0).buffer;
    f.cache.resize(3, 16);
    EXPECT_EQ(f.cache.entry(0).buffer, slab) << "the same shape keeps its memory";
    EXPECT_EQ(f.cache.slotOf(BlockKey::make(1, 0, 0)), -1);
    // All 16 bytes of each slot must be 0, including the eight that held 7 before the resize.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 16; ++b) ASSERT_EQ(f.cache.entry(i).buffer[b], 0) << "slot " << i << " byte " << b;
    ASSERT_TRUE(f.put(BlockKey::make(2, 0, 0), 9));
    EXPECT_EQ(f.firstByte(BlockKey::make(2, 0, 0)), 9);
    f.cache.resize(5, 32);
    EXPECT_EQ(f.cache.slotCount(), 5);
    EXPECT_EQ(f.cache.slotOf(BlockKey::make(2, 0, 0)), -1);
    ASSERT_TRUE(f.put(BlockKey::make(3, 0, 0), 4));
    EXPECT_EQ(f.firstByte(BlockKey::make(3, 0, 0)), 4);
}

TEST(StreamCacheTest, ALowerCacheFillsTheUpperOneWithinItsBudget) {
    Cache lower(nullptr, nullptr);
    PrepAction upperAction(10);
    Cache upper(nullptr, &upperAction);
    lower.resize(4, 16);
    upper.resize(4, 16);
    upper.setLower(&lower);
    std::vector<uint8_t> b(8, 42);
    ASSERT_TRUE(lower.storeBlock(BlockKey::make(1, 0, 0), b.data(), 8));
    ASSERT_TRUE(lower.storeBlock(BlockKey::make(2, 0, 0), b.data(), 8));
    ASSERT_TRUE(lower.storeBlock(BlockKey::make(3, 0, 0), b.data(), 8));
    const uint8_t* p = nullptr;
    // The budget looks at the bytes already copied this frame, not at the size of the next block.
    // The first fill starts from 0, the second from 8, which is not over 10, and brings the total
    // to 16; the third is then refused although the lower cache has the block.
    EXPECT_EQ(upper.lookup(BlockKey::make(1, 0, 0), &p, true), 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[7], 42);
    EXPECT_GE(upper.slotOf(BlockKey::make(1, 0, 0)), 0);
    EXPECT_EQ(upper.lookup(BlockKey::make(2, 0, 0), &p, true), 8) << "8 bytes is not over the limit of 10";
    EXPECT_EQ(upper.lookup(BlockKey::make(3, 0, 0), &p, true), 0) << "16 bytes this frame: over the budget";
    // A refused lookup sets the pointer to null, so the block from the call before cannot be
    // mistaken for this one.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(upper.lookup(BlockKey::make(3, 0, 0), &p, false), 8) << "a lookup without budget goes on";
    // A new frame on the cache also sets its action's byte count back to 0, which opens the budget
    // again.
    upper.setFrame(1);
    EXPECT_EQ(upperAction.bytesThisFrame(), 0);
}

}  // namespace
