/*
 * Keeps blocks in a fixed ring of slots and decides which slot gives way when a new block comes
 * in. A lookup that misses asks the lower cache, then goes through fill, which takes a slot, runs
 * the preparation on it and records the key; storeBlock enters at the same fill with bytes from
 * outside. Stamps and lending are measured against the frame number, so setFrame drives the
 * ageing. takeSlot and insert talk through lastSlot_, and must therefore run under one hold of the
 * lock. The entries, the hash and the slab describe the same slots and are rebuilt together by
 * resize.
 */
#include "TerrainStream/Cache.h"

#include <algorithm>
#include <new>
#include <thread>

#include "TerrainStream/PrepAction.h"
#include "TerrainStream/StreamChannel.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/Cache";
constexpr int kDefaultLimit = 30000;
// A settings file can ask for any count; beyond this the cache is refused, not attempted.
constexpr uint64_t kMaxCacheBytes = uint64_t(1) << 30;
}  // namespace

Cache::Cache(StreamChannel* owner, PrepAction* action) : owner_(owner), action_(action) {
    if (!action_) {
        ownAction_.reset(new (std::nothrow) PrepAction(kDefaultLimit));
        if (!ownAction_) STREAM_RAISE("failed to allocate memory");
        action_ = ownAction_.get();
    }
}

// By now a derived part is gone, so free reaches this class's own freeSlots. The owner is still
// told of the evictions and has to outlive the cache.
Cache::~Cache() { free(); }

void Cache::allocateSlots() {
    // The product is taken in 64 bits: 65536 slots of 65536 bytes would wrap to 0 in 32 bits and
    // pass the check.
    const uint64_t bytes = uint64_t(count_) * uint64_t(size_);
    if (bytes > kMaxCacheBytes) STREAM_RAISE("failed to allocate memory");
    try {
        if (slab_.size() == size_t(bytes))
            std::fill(slab_.begin(), slab_.end(), uint8_t(0));
        else
            slab_.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        STREAM_RAISE("failed to allocate memory");
    }
    // Slot i starts at i * size_, so slot 3 of 4096-byte slots is at 12288. The slab must not be
    // reallocated while entries point into it.
    for (int i = 0; i < count_; ++i) entries_[size_t(i)].buffer = slab_.data() + size_t(i) * size_t(size_);
}

void Cache::freeSlots() {
    for (CacheEntry& e : entries_) {
        // Empty slots are reported too, with the key kNone, so the owner has to filter them.
        if (owner_) owner_->onEvict(*this, e.key, e.buffer);
        e.buffer = nullptr;
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(slab_);
}

int32_t Cache::store(uint8_t* dst, const uint8_t* src, int32_t size) {
    return action_->prepare(dst, uint32_t(size_), src, size);
}

void Cache::resize(int count, int size) {
    // The lock is recursive because free and reset below take it again.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // A negative count would turn into a huge size_t further down; it makes an empty cache
    // instead.
    count = count > 0 ? count : 0;
    size = size > 0 ? size : 0;
    // A database opened again asks for the same slots: keeping the slab spares mapping and
    // faulting in megabytes at every open. Its blocks are evicted all the same.
    std::vector<uint8_t> kept;
    // Swapping vectors leaves the buffer pointers valid, so free can still show the owner the old
    // contents while the slab is parked in kept.
    if (count == count_ && size == size_) kept.swap(slab_);
    free();
    slab_.swap(kept);
    count_ = count;
    size_ = size;
    try {
        entries_.assign(size_t(count_), CacheEntry());
    } catch (const std::bad_alloc&) {
        count_ = 0;
        STREAM_RAISE("failed to allocate memory");
    }
    try {
        allocateSlots();
    } catch (...) {
        // With no entries and a zero count the cache stays usable after a failure: takeSlot
        // returns null and storeBlock returns false.
        entries_.clear();
        count_ = 0;
        throw;
    }
    reset();
    // A resize turns forced allocation back on, so a caller that wants it off sets it again
    // afterwards.
    forceAllocation_ = true;
    hash_.clear();
}

void Cache::free() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (entries_.empty()) return;
    freeSlots();
    entries_.clear();
    count_ = 0;
    lastSlot_ = -1;
    // The hash named slots that are gone.
    hash_.clear();
}

// Empties the slots but keeps their buffers. Lending is dropped as well, so blocks handed out
// earlier may be overwritten from here on.
void Cache::reset() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (CacheEntry& e : entries_) {
        e.key = BlockKey::kNone;
        e.stamp = 0;
        e.preparedSize = 0;
        e.lentFrame = -1;
    }
    lastSlot_ = -1;
    hash_.clear();
}

// Stamps already given keep their old value; the new lifetimes count from the next store or hit.
void Cache::setLifetimes(int newLife, int hitLife) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    newLife_ = newLife;
    hitLife_ = hitLife;
}

void Cache::setFrame(int frame) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Changing the number is what ends the lending, since lentFrame no longer matches frame_.
    frame_ = frame;
    action_->clearFrame();
}

void Cache::setForceAllocation(bool flag) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    forceAllocation_ = flag;
}

int32_t Cache::slotOf(uint64_t key) const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return hash_.find(key);
}

int32_t Cache::lookup(uint64_t key, const uint8_t** block, bool budgetOnly) {
    *block = nullptr;
    {
        // This scope ends before the lower lock is taken. Holding both in this order would reverse
        // the lock order and could deadlock with a thread that goes from the lower cache upwards.
        std::lock_guard<std::recursive_mutex> lock(lock_);
        const int32_t slot = hash_.find(key);
        if (slot >= 0) {
            CacheEntry& e = entries_[size_t(slot)];
            // With frame 100 and hitLife_ 10 the stamp is 110: an unforced takeSlot passes the
            // slot over up to frame 109 and may take it from 110.
            e.stamp = hitLife_ + frame_;
            lend(e);
            *block = e.buffer;
            return e.preparedSize;
        }
        // Hits were served above whatever the budget says. The comparison is strict, so a count
        // exactly at the limit still lets one more block through.
        if (!lower_ || (budgetOnly && action_->bytesThisFrame() > action_->limit())) return 0;
    }
    // The lower block stays locked until it is copied up: a reading thread could take its slot.
    std::lock_guard<std::recursive_mutex> lowerLock(lower_->lock_);
    const uint8_t* src = nullptr;
    const int32_t n = lower_->lookup(key, &src, budgetOnly);
    if (!src) return 0;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const int32_t filled = fill(key, src, n, block);
    // fill does not report the slot number, so the hash is asked again; a non-null block means
    // that the key is in it.
    if (*block) lend(entries_[size_t(hash_.find(key))]);
    return filled;
}

int32_t Cache::fill(uint64_t key, const uint8_t* src, int32_t size, const uint8_t** block) {
    *block = nullptr;
    // The key is looked up again because lookup let go of this cache's lock in between. It also
    // keeps a key from getting a second slot.
    const int32_t held = hash_.find(key);
    if (held >= 0) {
        CacheEntry& e = entries_[size_t(held)];
        e.stamp = newLife_ + frame_;
        *block = e.buffer;
        return e.preparedSize;
    }
    uint8_t* slot = takeSlot();
    if (!slot) return 0;
    // A failing preparation leaves the slot without a key.
    const int32_t prepared = store(slot, src, size);
    // A prepared size of 0 still counts as stored. Callers tell a failure by the null block, not
    // by the size.
    if (prepared < 0) return 0;
    insert(key, prepared);
    *block = slot;
    return prepared;
}

// One thread id serves the whole cache, so the lookups of a frame should come from a single
// thread.
void Cache::lend(CacheEntry& e) {
    e.lentFrame = frame_;
    frameThread_ = std::this_thread::get_id();
}

// The borrowing thread itself is not held back: a later lookup of its own may reuse a slot it was
// lent in the same frame.
bool Cache::lentToAnotherThread(const CacheEntry& e) const {
    return e.lentFrame == frame_ && frameThread_ != std::this_thread::get_id();
}

uint8_t* Cache::takeSlot() {
    if (count_ <= 0) return nullptr;
    const bool secondary = owner_ && owner_->secondaryCache() == this;
    int chosen = -1;
    for (int i = 1; i <= count_ && chosen < 0; ++i) {
        // The search starts behind the slot taken last: with 4 slots and lastSlot_ 2 it tries 3,
        // 0, 1, 2. After a reset lastSlot_ is -1 and it starts at 0.
        const int s = int((int64_t(lastSlot_) + i) % count_);
        const CacheEntry& e = entries_[size_t(s)];
        if (lentToAnotherThread(e)) continue;
        // The owner's veto counts in this pass; the forced pass below does not ask for it.
        if (secondary && e.key != BlockKey::kNone && owner_->pivotWants(e.key)) continue;
        if (frame_ >= e.stamp) chosen = s;
    }
    if (chosen < 0) {
        if (!forceAllocation_) return nullptr;
        for (int s = 0; s < count_; ++s) {
            if (lentToAnotherThread(entries_[size_t(s)])) continue;
            // Forced allocation takes the slot with the oldest stamp, and the lowest index among
            // equals.
            if (chosen < 0 || entries_[size_t(s)].stamp < entries_[size_t(chosen)].stamp) chosen = s;
        }
        // Every slot is being read by the frame: the block waits for the next one.
        if (chosen < 0) return nullptr;
        // On a tie the ring order wins over the lowest index. With 8 equal stamps and lastSlot_ 5
        // the loop picks 0 and this moves it to 6, so slot 0 is not reused over and over.
        const int after = (lastSlot_ + 1) % count_;
        if (!lentToAnotherThread(entries_[size_t(after)]) &&
            entries_[size_t(after)].stamp == entries_[size_t(chosen)].stamp)
            chosen = after;
    }
    CacheEntry& e = entries_[size_t(chosen)];
    // The owner is told before the key is cleared and the buffer overwritten, because it may read
    // the old contents.
    if (owner_) owner_->onEvict(*this, e.key, e.buffer);
    if (e.key != BlockKey::kNone) hash_.remove(e.key);
    lastSlot_ = chosen;
    e.key = BlockKey::kNone;
    e.preparedSize = 0;
    return e.buffer;
}

void Cache::insert(uint64_t key, int32_t preparedSize) {
    // The slot is the one takeSlot chose last, so no other slot may be taken between the two
    // calls.
    if (lastSlot_ < 0 || lastSlot_ >= count_) return;
    CacheEntry& e = entries_[size_t(lastSlot_)];
    e.key = key;
    e.stamp = newLife_ + frame_;
    e.preparedSize = preparedSize;
    hash_.insert(key, lastSlot_);
}

int32_t Cache::fallbackEntry(int index, const uint8_t** block) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    *block = nullptr;
    if (index < 0 || index >= count_) return 0;
    CacheEntry& e = entries_[size_t(index)];
    if (e.key == BlockKey::kNone) return 0;
    // The entry is lent but its stamp is not renewed, so reading it this way does not prolong its
    // life.
    lend(e);
    *block = e.buffer;
    return e.preparedSize;
}

bool Cache::storeBlock(uint64_t key, const uint8_t* src, int32_t size) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (count_ <= 0) return false;
    const uint8_t* block = nullptr;
    fill(key, src, size, &block);
    return block != nullptr;
}

bool Cache::touch(uint64_t key) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const int32_t slot = hash_.find(key);
    if (slot < 0) return false;
    // The block gets the lifetime of a newly stored one, not that of a hit.
    entries_[size_t(slot)].stamp = newLife_ + frame_;
    return true;
}
