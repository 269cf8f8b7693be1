/*
 * Hands out zeroed event records from a free list threaded through blocks of elements, adding a
 * block when the list is empty. The header in front of each record tells release whether the
 * record is in use.
 */
#include "SimUnit/ScheduledRecordPool.h"

#include <cstring>
#include <new>

ScheduledRecordPool& ScheduledRecordPool::instance() {
    // Never destroyed: handlers torn down during static destruction may still release records.
    static ScheduledRecordPool* pool = new ScheduledRecordPool;
    return *pool;
}

ScheduledEventRecord* ScheduledRecordPool::acquire() {
    if (!_free) {
        Element* block = new Element[kBlockSize];
        _blocks.push_back(block);
        // Counting down leaves the list running from element 1 to 19; element 0 goes straight to
        // the caller and is not counted as free.
        for (int i = kBlockSize - 1; i >= 1; --i) {
            block[i].size = 0;
            block[i].next = _free;
            std::memset(&block[i].record, 0, sizeof(ScheduledEventRecord));
            _free = &block[i];
            ++_freeCount;
        }
        block[0].size = sizeof(Element);
        block[0].next = nullptr;
        std::memset(&block[0].record, 0, sizeof(ScheduledEventRecord));
        return &block[0].record;
    }
    Element* e = _free;
    _free = e->next;
    --_freeCount;
    e->size = sizeof(Element);
    e->next = nullptr;
    return &e->record;
}

bool ScheduledRecordPool::release(ScheduledEventRecord* record) {
    if (!record) return false;
    Element* e = reinterpret_cast<Element*>(reinterpret_cast<char*>(record) - offsetof(Element, record));
    // A free element has size 0, so a second release stops here instead of linking the element
    // twice.
    if (e->size != sizeof(Element) || e->next != nullptr) return false;
    // Clearing here lets acquire hand out a reused record without clearing it again.
    std::memset(&e->record, 0, sizeof(ScheduledEventRecord));
    e->size = 0;
    e->next = _free;
    _free = e;
    ++_freeCount;
    return true;
}
