#pragma once
// The scheduler's pending records in run order: (due time, insertion order), earliest first.
// Records due within the next 8 s wait unsorted in a wheel of 1/1024 s buckets; each bucket is a
// chain of small contiguous blocks of entries that carry the key by value, so filing a record is
// an append and reaching a bucket is a sequential walk that can fetch all its records at once.
// When time reaches a bucket its entries are sorted once into the run list. Records entered at or
// before the current bucket go into a small 4-ary heap, those due later than the wheel into
// another. Removal is lazy: a forgotten record's entry stays behind and is known as stale by its
// order (unique in the process) when it is reached; sweeps keep the stale entries bounded. An id
// table finds the record of an id. Once the arrays have grown, only adding records allocates.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimUnit/ScheduledRecordPool.h"

class PendingEventQueue {
public:
    PendingEventQueue();

    void reserve(size_t records);
    size_t size() const { return _live; }
    bool empty() const { return _live == 0; }

    // Enters a record taken from the pool (its id and due time set) as pending, after every record
    // entered before it among those of an equal due time.
    void add(ScheduledEventRecord* record);
    // Puts a record taken by popHead back as pending under its new due time, as if newly added.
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
    static constexpr uint32_t kChunkEntries = 10;

    // Where a record's live entry is (kept in the record).
    enum Place : uint8_t { Nowhere = 0, InRun, InNear, InWheel, InFar };

    // The key by value: the due time as an integer of the same order, then the insertion order.
    struct Entry {
        uint64_t due;
        uint64_t order;
        ScheduledEventRecord* record;
    };
    struct Heap {
        std::vector<Entry> entries;
        bool empty() const { return entries.empty(); }
        const Entry& top() const { return entries.front(); }
        void push(const Entry& entry);
        void pop();
        // Drops the entries that are no longer their record's, then restores the heap order.
        void sweep(Place place);
    };
    struct alignas(64) Chunk {
        uint32_t next;
        Entry entries[kChunkEntries];
    };
    // A bucket's chain of chunks; every chunk but the last is full.
    struct Bucket {
        uint32_t first = kNone;
        uint32_t last = kNone;
        uint32_t lastCount = 0;
    };
    // Id 0 never names an event, so it marks an empty cell. Ids can repeat (the count restarts at
    // stop, and wraps), so one id may have several cells; lookups want the pending one.
    struct IdCell {
        uint32_t id;
        ScheduledEventRecord* record;
    };

    static uint64_t dueKey(double seconds);
    static double secondsOf(uint64_t key);
    static int64_t bucketOf(double seconds);
    static bool isLive(const Entry& entry, Place place) {
        return entry.record->place == place && entry.record->order == entry.order;
    }

    void enter(ScheduledEventRecord* record);
    // Files the entry of a live record by its bucket.
    void file(const Entry& entry, int64_t bucket);
    void wheelAppend(uint32_t bucket, const Entry& entry);
    uint32_t takeChunk();
    void sweepWheel();
    int64_t nextWheelBucket() const;
    // Drops stale entries at the front of the run list and the near heap.
    void dropStaleHeads();
    bool nearIsHead() const;
    void sortRun();
    // Brings the earliest records into the run list or near heap while their bucket is at most upTo.
    bool settle(int64_t upTo);
    void advance(int64_t bucket);
    // Capacity for every record that can be pending, so that running them never allocates.
    void reserveForAdd();

    uint32_t cellOf(uint32_t id) const { return (id * 0x9E3779B1u) >> _idShift; }
    void insertId(uint32_t id, ScheduledEventRecord* record);
    void eraseId(uint32_t id, const ScheduledEventRecord* record);
    void growIds();

    size_t _live = 0;
    bool _headReady = false;  // headIsDue found the head, and nothing changed since
    std::vector<Entry> _run;  // the current bucket's records, sorted
    size_t _runAt = 0;
    Heap _near;  // records entered at or before the current bucket
    Heap _far;   // records of a bucket from _current + kWheelBuckets on
    std::vector<Bucket> _buckets;
    std::vector<uint64_t> _wheelBits;  // buckets that hold entries
    std::vector<Chunk> _chunks;
    std::vector<uint32_t> _freeChunks;
    size_t _wheelEntries = 0;
    size_t _wheelStale = 0;
    size_t _nearStale = 0;
    size_t _farStale = 0;
    int64_t _current = -1;
    std::vector<IdCell> _ids;  // open addressing, linear probing, power-of-two size
    uint32_t _idShift = 0;
    size_t _idCount = 0;
};
