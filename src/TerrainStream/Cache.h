#pragma once
// A fixed set of slots with a key hash, lifetimes counted in frames, an optional lower-level
// cache it is filled from, and a preparation action run as a block enters a slot. Every entry
// and hash access runs under the cache's own lock. Lock order: a lower cache before the cache
// it fills, and a cache before the CTM lock (taken inside takeSlot of a secondary cache).
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TerrainStream/CacheEntry.h"
#include "TerrainStream/CacheHash.h"

class PrepAction;
class StreamChannel;

class Cache {
public:
    // Without an action the cache owns a copying one with the default limit.
    Cache(StreamChannel* owner, PrepAction* action);
    virtual ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    virtual void allocateSlots();
    virtual void freeSlots();
    // Turns the source into the slot's contents; the prepared size, negative when it failed.
    virtual int32_t store(uint8_t* dst, const uint8_t* src, int32_t size);

    void resize(int count, int size);
    void free();
    void reset();
    void setLifetimes(int newLife, int hitLife);
    void setFrame(int frame);
    void setForceAllocation(bool flag);
    // A hit renews the stamp (hitLife); a miss asks the lower cache and copies its block up.
    // block is null on a miss; the result is the prepared size. The caller reads the block
    // without the lock until the frame changes, so its slot is lent to the frame: no other
    // thread (the reading thread) takes it before then.
    int32_t lookup(uint64_t key, const uint8_t** block, bool budgetOnly);
    // The caller holds the lock. Null when every slot is protected and allocation is not forced,
    // and, forced or not, when every slot is lent to the frame of another thread.
    uint8_t* takeSlot();
    void insert(uint64_t key, int32_t preparedSize);
    int32_t fallbackEntry(int index, const uint8_t** block);

    // A fetched block into a slot (take, store, insert) under the lock; false when it was not
    // stored. A key already held is only renewed.
    bool storeBlock(uint64_t key, const uint8_t* src, int32_t size);
    // The reading thread's check: a held key gets newLife + frame; false when not held.
    bool touch(uint64_t key);

    void setLower(Cache* lower) { lower_ = lower; }
    Cache* lower() const { return lower_; }
    PrepAction& action() { return *action_; }
    std::recursive_mutex& lock() const { return lock_; }
    int slotCount() const { return count_; }
    int slotSize() const { return size_; }
    int lastSlot() const { return lastSlot_; }
    int newLife() const { return newLife_; }
    int hitLife() const { return hitLife_; }
    int frame() const { return frame_; }
    bool forceAllocation() const { return forceAllocation_; }
    // Reads of one entry for tests and tools; take the lock around them while threads run.
    const CacheEntry& entry(int slot) const { return entries_[size_t(slot)]; }
    int32_t slotOf(uint64_t key) const;

protected:
    void lend(CacheEntry& e);
    bool lentToAnotherThread(const CacheEntry& e) const;
    // Under the lock after a miss: a slot for the block, or an entry another thread stored meanwhile.
    int32_t fill(uint64_t key, const uint8_t* src, int32_t size, const uint8_t** block);

    StreamChannel* owner_;
    Cache* lower_ = nullptr;
    int count_ = 0;
    int size_ = 0;
    std::vector<CacheEntry> entries_;
    CacheHash hash_;
    mutable std::recursive_mutex lock_;
    PrepAction* action_;
    std::unique_ptr<PrepAction> ownAction_;
    int newLife_ = 10;
    int hitLife_ = 10;
    int frame_ = 0;
    int lastSlot_ = -1;
    bool forceAllocation_ = true;
    std::vector<uint8_t> slab_;  // every slot's buffer, allocated once per resize
    std::thread::id frameThread_;  // the thread the frame's blocks are lent to
};
