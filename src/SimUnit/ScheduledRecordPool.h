#pragma once
// Fixed-size records of the pending list, taken from one process-wide pool so that scheduling and
// rescheduling the periodic events allocate nothing once the pool has grown.
#include <cstddef>
#include <cstdint>
#include <vector>

class SimEvent;

struct ScheduledEventRecord {
    SimEvent* event;
    uint32_t id;
    uint8_t place;    // the pending queue's mark of where the record waits
    double dueTime;   // simulation seconds
    double interval;  // below 0.01 s the event runs once
    uint64_t order;   // set by the pending queue, unique in the process: equal due times run in
                      // the order they were queued
};

class ScheduledRecordPool {
public:
    static ScheduledRecordPool& instance();

    ScheduledEventRecord* acquire();
    // Releases a record taken from this pool. A record already released is left alone (false).
    bool release(ScheduledEventRecord* record);

    size_t blockCount() const { return _blocks.size(); }
    size_t freeCount() const { return _freeCount; }
    static constexpr int kBlockSize = 20;

private:
    ScheduledRecordPool() = default;

    // Header: while in use, size holds the element size and next is null; while free, size is
    // 0 and next links the free list.
    struct alignas(64) Element {  // one cache line
        uintptr_t size;
        Element* next;
        ScheduledEventRecord record;
    };

    Element* _free = nullptr;
    size_t _freeCount = 0;
    std::vector<Element*> _blocks;  // never returned
};
