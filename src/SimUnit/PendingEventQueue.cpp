#include "SimUnit/PendingEventQueue.h"

#include <bit>
#include <cstring>

namespace {
constexpr uint32_t kArity = 4;
constexpr uint32_t kInitialIdBits = 9;

// Integer compares joined bitwise: the sift loops then select without branches, which the
// near-random outcomes would mispredict.
template <class E> bool before(const E& a, const E& b) {
    return (a.due < b.due) | ((a.due == b.due) & (a.order < b.order));
}
}  // namespace

PendingEventQueue::PendingEventQueue()
    : _wheel(kWheelBuckets, kNone), _wheelBits(kWheelBuckets / 64, 0),
      _ids(size_t(1) << kInitialIdBits, IdCell{0, kNone}), _idShift(32 - kInitialIdBits) {}

void PendingEventQueue::reserve(size_t records) {
    _slots.reserve(records);
    _freeSlots.reserve(records);
    _near.entries.reserve(records);
    _far.entries.reserve(records);
}

uint64_t PendingEventQueue::dueKey(double seconds) {
    seconds += 0.0;  // -0 ties with +0, as the times compare
    uint64_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    // Negative values reverse their order, and all of them come before the positive ones.
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

int64_t PendingEventQueue::bucketOf(double seconds) {
    const double scaled = seconds * kBucketsPerSecond;
    if (!(scaled < static_cast<double>(kLastBucket))) return kLastBucket;  // also NaN
    if (scaled < -static_cast<double>(kLastBucket)) return -kLastBucket;
    // Rounded down without a call to floor.
    const int64_t truncated = static_cast<int64_t>(scaled);
    return truncated - (static_cast<double>(truncated) > scaled);
}

// --- heaps ----------------------------------------------------------------------------------

void PendingEventQueue::Heap::siftUp(std::vector<Slot>& slots, uint32_t pos, Entry entry) {
    while (pos > 0) {
        const uint32_t parent = (pos - 1) / kArity;
        if (!before(entry, entries[parent])) break;
        entries[pos] = entries[parent];
        slots[entries[pos].slot].pos = pos;
        pos = parent;
    }
    entries[pos] = entry;
    slots[entry.slot].pos = pos;
}

void PendingEventQueue::Heap::siftDown(std::vector<Slot>& slots, uint32_t pos, Entry entry) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    for (;;) {
        const uint32_t first = pos * kArity + 1;
        if (first >= n) break;
        uint32_t best = first;
        if (first + kArity <= n) {
            const uint32_t b01 = before(entries[first + 1], entries[first]) ? first + 1 : first;
            const uint32_t b23 = before(entries[first + 3], entries[first + 2]) ? first + 3 : first + 2;
            best = before(entries[b23], entries[b01]) ? b23 : b01;
        } else {
            for (uint32_t c = first + 1; c < n; ++c) best = before(entries[c], entries[best]) ? c : best;
        }
        if (!before(entries[best], entry)) break;
        entries[pos] = entries[best];
        slots[entries[pos].slot].pos = pos;
        pos = best;
    }
    entries[pos] = entry;
    slots[entry.slot].pos = pos;
}

void PendingEventQueue::Heap::push(std::vector<Slot>& slots, const Entry& entry) {
    entries.push_back(entry);
    siftUp(slots, static_cast<uint32_t>(entries.size() - 1), entry);
}

void PendingEventQueue::Heap::removeAt(std::vector<Slot>& slots, uint32_t pos) {
    slots[entries[pos].slot].where = Nowhere;
    const Entry last = entries.back();
    entries.pop_back();
    if (pos == entries.size()) return;
    if (pos > 0 && before(last, entries[(pos - 1) / kArity]))
        siftUp(slots, pos, last);
    else
        siftDown(slots, pos, last);
}

uint32_t PendingEventQueue::Heap::pop(std::vector<Slot>& slots) {
    const uint32_t slot = entries.front().slot;
    removeAt(slots, 0);
    return slot;
}

// --- wheel ----------------------------------------------------------------------------------

void PendingEventQueue::wheelInsert(uint32_t slot) {
    Slot& s = _slots[slot];
    const uint32_t b = static_cast<uint32_t>(static_cast<uint64_t>(s.bucket) % kWheelBuckets);
    s.where = Wheel;
    s.pos = _wheel[b];
    _wheel[b] = slot;
    _wheelBits[b / 64] |= uint64_t(1) << (b % 64);
    ++_wheelCount;
}

uint32_t PendingEventQueue::wheelPop(uint32_t b) {
    const uint32_t slot = _wheel[b];
    _wheel[b] = _slots[slot].pos;
    if (_wheel[b] == kNone) _wheelBits[b / 64] &= ~(uint64_t(1) << (b % 64));
    return slot;
}

void PendingEventQueue::sweepZombies() {
    for (uint32_t b = 0; b < kWheelBuckets; ++b) {
        uint32_t* link = &_wheel[b];
        while (*link != kNone) {
            Slot& s = _slots[*link];
            if (s.where != Zombie) {
                link = &s.pos;
                continue;
            }
            const uint32_t dead = *link;
            *link = s.pos;
            s = Slot{nullptr, 0, 0, 0, kNone, Nowhere};
            _freeSlots.push_back(dead);
        }
        if (_wheel[b] == kNone) _wheelBits[b / 64] &= ~(uint64_t(1) << (b % 64));
    }
    _zombies = 0;
}

int64_t PendingEventQueue::nextWheelBucket() const {
    // Wheel records lie in the buckets after _current and before _current + kWheelBuckets.
    const uint32_t start = static_cast<uint32_t>(static_cast<uint64_t>(_current + 1) % kWheelBuckets);
    uint32_t b = start;
    uint32_t scanned = 0;
    for (;;) {
        const uint64_t word = _wheelBits[b / 64] >> (b % 64);
        if (word) {
            scanned += static_cast<uint32_t>(std::countr_zero(word));
            return _current + 1 + scanned;
        }
        const uint32_t step = 64 - b % 64;
        scanned += step;
        b = (b + step) % kWheelBuckets;
    }
}

void PendingEventQueue::enterRecord(uint32_t slot) {
    Slot& s = _slots[slot];
    s.due = dueKey(s.record->dueTime);
    s.order = s.record->order;
    s.bucket = bucketOf(s.record->dueTime);
    enter(slot);
}

void PendingEventQueue::enter(uint32_t slot) {
    Slot& s = _slots[slot];
    const Entry entry{s.due, s.order, slot};
    if (s.bucket <= _current) {
        s.where = Near;
        _near.push(_slots, entry);
    } else if (s.bucket - _current < static_cast<int64_t>(kWheelBuckets)) {
        wheelInsert(slot);
    } else {
        s.where = Far;
        _far.push(_slots, entry);
    }
}

void PendingEventQueue::advance(int64_t bucket) {
    _current = bucket;
    const uint32_t b = static_cast<uint32_t>(static_cast<uint64_t>(bucket) % kWheelBuckets);
    while (_wheel[b] != kNone) {
        const uint32_t slot = wheelPop(b);
        Slot& s = _slots[slot];
        if (s.where == Zombie) {
            s = Slot{nullptr, 0, 0, 0, kNone, Nowhere};
            _freeSlots.push_back(slot);
            --_zombies;
            continue;
        }
        // Runs soon: fetch the record while the rest of the bucket is filed.
        __builtin_prefetch(s.record);
        --_wheelCount;
        enter(slot);
    }
    while (!_far.entries.empty() &&
           _slots[_far.entries.front().slot].bucket - _current < static_cast<int64_t>(kWheelBuckets))
        enter(_far.pop(_slots));
}

bool PendingEventQueue::settle(int64_t upTo) {
    while (_near.entries.empty()) {
        int64_t next;
        if (_wheelCount)
            next = nextWheelBucket();
        else if (!_far.entries.empty())
            next = _slots[_far.entries.front().slot].bucket;
        else
            return false;
        if (next > upTo) return false;
        advance(next);
    }
    return true;
}

// --- records --------------------------------------------------------------------------------

void PendingEventQueue::add(ScheduledEventRecord* record) {
    uint32_t slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(_slots.size());
        _slots.push_back(Slot{});
    }
    _slots[slot] = Slot{record, 0, 0, 0, kNone, Nowhere};
    record->slot = slot;
    insertId(record->id, slot);
    enterRecord(slot);
}

void PendingEventQueue::readd(ScheduledEventRecord* record) { enterRecord(record->slot); }

bool PendingEventQueue::headIsDue(double now) {
    if (!settle(bucketOf(now))) return false;
    return !(_slots[_near.entries.front().slot].record->dueTime > now);
}

ScheduledEventRecord* PendingEventQueue::popHead() {
    if (!settle(kLastBucket)) return nullptr;
    ScheduledEventRecord* head = _slots[_near.pop(_slots)].record;
    if (!_near.entries.empty()) __builtin_prefetch(_slots[_near.entries.front().slot].record->event);
    return head;
}

ScheduledEventRecord* PendingEventQueue::findPending(uint32_t id) const {
    if (id == 0) return nullptr;
    const uint32_t mask = static_cast<uint32_t>(_ids.size() - 1);
    for (uint32_t c = cellOf(id);; c = (c + 1) & mask) {
        const IdCell& cell = _ids[c];
        if (cell.id == 0) return nullptr;
        if (cell.id == id && _slots[cell.slot].where != Nowhere) return _slots[cell.slot].record;
    }
}

void PendingEventQueue::forget(ScheduledEventRecord* record) {
    const uint32_t slot = record->slot;
    if (slot >= _slots.size() || _slots[slot].record != record) return;
    eraseId(record->id, slot);
    Slot& s = _slots[slot];
    switch (s.where) {
    case Near: _near.removeAt(_slots, s.pos); break;
    case Far: _far.removeAt(_slots, s.pos); break;
    case Wheel:
        s.record = nullptr;
        s.where = Zombie;
        --_wheelCount;
        // Time standing still while events come and go must not pile zombies up.
        if (++_zombies > 4096 && _zombies > _wheelCount) sweepZombies();
        return;
    case Nowhere:
    case Zombie: break;
    }
    _slots[slot] = Slot{nullptr, 0, 0, 0, kNone, Nowhere};
    _freeSlots.push_back(slot);
}

// --- id table -------------------------------------------------------------------------------

void PendingEventQueue::insertId(uint32_t id, uint32_t slot) {
    if ((_idCount + 1) * 2 > _ids.size()) growIds();
    const uint32_t mask = static_cast<uint32_t>(_ids.size() - 1);
    uint32_t c = cellOf(id);
    while (_ids[c].id != 0) c = (c + 1) & mask;
    _ids[c] = IdCell{id, slot};
    ++_idCount;
}

void PendingEventQueue::eraseId(uint32_t id, uint32_t slot) {
    const uint32_t mask = static_cast<uint32_t>(_ids.size() - 1);
    uint32_t c = cellOf(id);
    for (;; c = (c + 1) & mask) {
        if (_ids[c].id == 0) return;
        if (_ids[c].id == id && _ids[c].slot == slot) break;
    }
    // Backward shift: pull later cells of the probe run into the gap where their home allows.
    uint32_t gap = c;
    for (uint32_t next = (gap + 1) & mask; _ids[next].id != 0; next = (next + 1) & mask) {
        const uint32_t home = cellOf(_ids[next].id);
        if (((next - home) & mask) >= ((next - gap) & mask)) {
            _ids[gap] = _ids[next];
            gap = next;
        }
    }
    _ids[gap] = IdCell{0, kNone};
    --_idCount;
}

void PendingEventQueue::growIds() {
    std::vector<IdCell> old(_ids.size() * 2, IdCell{0, kNone});
    old.swap(_ids);
    --_idShift;
    _idCount = 0;
    for (const IdCell& cell : old)
        if (cell.id != 0) insertId(cell.id, cell.slot);
}
