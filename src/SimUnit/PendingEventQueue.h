#pragma once
// The scheduler's pending records in run order: (due time, insertion order), earliest first.
// Records due within the current slice of time sit in a small 4-ary heap whose entries carry the
// key by value; those due within the next 8 s wait unsorted in a wheel of 1/1024 s buckets, and
// later ones in a second heap. Each record owns a 32-bit slot that knows where it sits, and an id
// table finds the slot of an id, so cancelling costs about what running does. Once the arrays
// have grown, nothing allocates.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimUnit/ScheduledRecordPool.h"

class PendingEventQueue {
public:
    PendingEventQueue();

    void reserve(size_t records);
    size_t size() const { return _near.entries.size() + _wheelCount + _far.entries.size(); }
    bool empty() const { return size() == 0; }

    // Enters a record taken from the pool (its id, due time and order set) as pending.
    void add(ScheduledEventRecord* record);
    // Puts a record taken by popHead back as pending under its new due time and order.
    void readd(ScheduledEventRecord* record);
    // True when the earliest pending record is due at now (its due time not after it).
    bool headIsDue(double now);
    // Takes the earliest record out of the pending order (null when none is pending); the record
    // stays known by its id until forget.
    ScheduledEventRecord* popHead();
    // The pending record of that id, or null (an executing record is not pending).
    ScheduledEventRecord* findPending(uint32_t id) const;
    // Drops a record (pending or taken by popHead) before it goes back to the pool.
    void forget(ScheduledEventRecord* record);

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr int kBucketsPerSecond = 1024;  // a power of two: the scaling is exact
    static constexpr uint32_t kWheelBuckets = 8192;
    static constexpr int64_t kLastBucket = int64_t(1) << 62;

    // A record forgotten while in the wheel leaves its slot behind as a zombie: the singly linked
    // bucket lets it go when the bucket is next walked.
    enum Where : uint8_t { Nowhere, Near, Wheel, Far, Zombie };

    // The key by value: the due time as an integer of the same order, then the insertion order.
    struct Entry {
        uint64_t due;
        uint64_t order;
        uint32_t slot;
    };
    // The key is kept here too, so moving a bucket into the near heap leaves the records alone.
    struct Slot {
        ScheduledEventRecord* record;
        uint64_t due;
        uint64_t order;
        int64_t bucket;
        uint32_t pos;  // heap position, or the next slot of the wheel bucket
        Where where;
    };
    struct Heap {
        std::vector<Entry> entries;
        void push(std::vector<Slot>& slots, const Entry& entry);
        uint32_t pop(std::vector<Slot>& slots);
        void removeAt(std::vector<Slot>& slots, uint32_t pos);
        void siftUp(std::vector<Slot>& slots, uint32_t pos, Entry entry);
        void siftDown(std::vector<Slot>& slots, uint32_t pos, Entry entry);
    };
    // Id 0 never names an event, so it marks an empty cell. Ids can repeat (the count restarts at
    // stop, and wraps), so one id may have several cells; lookups want the pending one.
    struct IdCell {
        uint32_t id;
        uint32_t slot;
    };

    static uint64_t dueKey(double seconds);
    static int64_t bucketOf(double seconds);

    // Files the slot by the key it holds.
    void enter(uint32_t slot);
    void enterRecord(uint32_t slot);
    void wheelInsert(uint32_t slot);
    // Takes the first slot off the bucket's list.
    uint32_t wheelPop(uint32_t bucket);
    void sweepZombies();
    int64_t nextWheelBucket() const;
    // Brings the earliest records into the near heap while their bucket is at most upTo.
    bool settle(int64_t upTo);
    void advance(int64_t bucket);

    uint32_t cellOf(uint32_t id) const { return (id * 0x9E3779B1u) >> _idShift; }
    void insertId(uint32_t id, uint32_t slot);
    void eraseId(uint32_t id, uint32_t slot);
    void growIds();

    std::vector<Slot> _slots;
    std::vector<uint32_t> _freeSlots;
    Heap _near;  // every record of a bucket up to _current
    Heap _far;   // records of a bucket from _current + kWheelBuckets on
    std::vector<uint32_t> _wheel;      // first record of each bucket
    std::vector<uint64_t> _wheelBits;  // buckets that hold records
    size_t _wheelCount = 0;  // live records in the wheel
    size_t _zombies = 0;
    int64_t _current = -1;
    std::vector<IdCell> _ids;  // open addressing, linear probing, power-of-two size
    uint32_t _idShift = 0;
    size_t _idCount = 0;
};
