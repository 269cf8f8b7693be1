/*
 * Keeps records ordered by due time, then by order of entry, by moving them through stages. enter
 * files a record by its bucket into the near heap, the wheel or the far heap; settle calls advance
 * to turn the next filled bucket into the sorted run list and to bring far records closer. The
 * head is then the earlier of the run list's next entry and the near heap's top. A forgotten
 * record can leave its entry behind, and isLive reads the record to recognise that, so a record's
 * memory must stay readable after forget.
 */
#include "SimUnit/PendingEventQueue.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr uint32_t kArity = 4;
constexpr uint32_t kInitialIdBits = 9;
// Below these, stale entries are not worth a sweep.
constexpr size_t kHeapSweepAt = 1024;
constexpr size_t kWheelSweepAt = 4096;

// One count for every queue: a record that goes back to the pool and on to another queue must
// never match an entry it left behind here.
uint64_t lastOrder = 0;

// Integer compares joined bitwise: the sift loops then select without branches, which the
// near-random outcomes would mispredict.
template <class E> bool before(const E& a, const E& b) {
    return (a.due < b.due) | ((a.due == b.due) & (a.order < b.order));
}
}  // namespace

PendingEventQueue::PendingEventQueue()
    : _buckets(kWheelBuckets), _wheelBits(kWheelBuckets / 64, 0),
      _ids(size_t(1) << kInitialIdBits, IdCell{0, nullptr}), _idShift(32 - kInitialIdBits) {}

void PendingEventQueue::reserve(size_t records) {
    _run.reserve(records);
    _near.entries.reserve(records);
    _far.entries.reserve(records);
    _chunks.reserve(records / kChunkEntries + 1);
    _freeChunks.reserve(records / kChunkEntries + 1);
}

uint64_t PendingEventQueue::dueKey(double seconds) {
    seconds += 0.0;  // -0 ties with +0, as the times compare
    uint64_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    // Negative values reverse their order, and all of them come before the positive ones.
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

double PendingEventQueue::secondsOf(uint64_t key) {
    const uint64_t bits = (key >> 63) ? key & ~(uint64_t(1) << 63) : ~key;
    double seconds;
    std::memcpy(&seconds, &bits, sizeof seconds);
    return seconds;
}

int64_t PendingEventQueue::bucketOf(double seconds) {
    const double scaled = seconds * kBucketsPerSecond;
    if (!(scaled < static_cast<double>(kLastBucket))) return kLastBucket;  // also NaN
    if (scaled < -static_cast<double>(kLastBucket)) return -kLastBucket;
    // Rounded down without a call to floor.
    const int64_t truncated = static_cast<int64_t>(scaled);
    // The cast cuts towards zero, so negative fractions need one less: -0.0001 s scales to
    // -0.1024, is cut to 0 and ends in bucket -1.
    return truncated - (static_cast<double>(truncated) > scaled);
}

// --- heaps ----------------------------------------------------------------------------------

void PendingEventQueue::Heap::push(const Entry& entry) {
    uint32_t pos = static_cast<uint32_t>(entries.size());
    entries.push_back(entry);
    // Parents move down into the hole and the entry is written once at the end. The entry at 5 has
    // its parent at (5 - 1) / 4 = 1, whose children are 5 to 8.
    while (pos > 0) {
        const uint32_t parent = (pos - 1) / kArity;
        if (!before(entry, entries[parent])) break;
        entries[pos] = entries[parent];
        pos = parent;
    }
    entries[pos] = entry;
}

namespace {
// Takes the entry by value, since its slot is overwritten while smaller children move up.
template <class E> void siftDown(std::vector<E>& entries, uint32_t pos, E entry) {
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
        pos = best;
    }
    entries[pos] = entry;
}
}  // namespace

void PendingEventQueue::Heap::pop() {
    const Entry last = entries.back();
    entries.pop_back();
    if (!entries.empty()) siftDown(entries, 0, last);
}

void PendingEventQueue::Heap::sweep(Place place) {
    std::erase_if(entries, [place](const Entry& e) { return !isLive(e, place); });
    const uint32_t n = static_cast<uint32_t>(entries.size());
    // Sinks entries from the last possible parent back to the root, so that children are heaps
    // before their parent sinks: 10 entries start at 10 / 4 = 2, whose first child is 9. The bound
    // check matters when the sweep left nothing.
    for (uint32_t pos = n / kArity + 1; pos-- > 0;)
        if (pos < n) siftDown(entries, pos, entries[pos]);
}

// --- wheel ----------------------------------------------------------------------------------

uint32_t PendingEventQueue::takeChunk() {
    uint32_t chunk;
    if (!_freeChunks.empty()) {
        chunk = _freeChunks.back();
        _freeChunks.pop_back();
    } else {
        chunk = static_cast<uint32_t>(_chunks.size());
        _chunks.emplace_back();
    }
    // A recycled chunk still holds the link of its old chain.
    _chunks[chunk].next = kNone;
    return chunk;
}

void PendingEventQueue::wheelAppend(uint32_t b, const Entry& entry) {
    Bucket& bucket = _buckets[b];
    if (bucket.first == kNone) {
        bucket.first = bucket.last = takeChunk();
        bucket.lastCount = 0;
        _wheelBits[b / 64] |= uint64_t(1) << (b % 64);
    } else if (bucket.lastCount == kChunkEntries) {
        // takeChunk may reallocate _chunks, so it runs before the chunk to link from is indexed.
        const uint32_t chunk = takeChunk();
        _chunks[bucket.last].next = chunk;
        bucket.last = chunk;
        bucket.lastCount = 0;
    }
    _chunks[bucket.last].entries[bucket.lastCount++] = entry;
    ++_wheelEntries;
}

void PendingEventQueue::sweepWheel() {
    for (uint32_t word = 0; word < kWheelBuckets / 64; ++word) {
        for (uint64_t bits = _wheelBits[word]; bits; bits &= bits - 1) {
            const uint32_t b = word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
            Bucket& bucket = _buckets[b];
            // Live entries move to the front of the chain, keeping their order.
            uint32_t to = bucket.first;
            uint32_t toCount = 0;
            for (uint32_t c = bucket.first; c != kNone; c = _chunks[c].next) {
                const uint32_t n = c == bucket.last ? bucket.lastCount : kChunkEntries;
                for (uint32_t i = 0; i < n; ++i) {
                    const Entry e = _chunks[c].entries[i];
                    if (!isLive(e, InWheel)) {
                        --_wheelEntries;
                        continue;
                    }
                    if (toCount == kChunkEntries) {
                        to = _chunks[to].next;
                        toCount = 0;
                    }
                    _chunks[to].entries[toCount++] = e;
                }
            }
            // The count goes back to 0 only just before another entry is stored, so 0 here means
            // that none was kept.
            if (toCount == 0) {  // nothing live
                for (uint32_t c = bucket.first; c != kNone; c = _chunks[c].next) _freeChunks.push_back(c);
                bucket = Bucket{};
                _wheelBits[word] &= ~(uint64_t(1) << (b % 64));
                continue;
            }
            for (uint32_t c = _chunks[to].next; c != kNone; c = _chunks[c].next) _freeChunks.push_back(c);
            _chunks[to].next = kNone;
            bucket.last = to;
            bucket.lastCount = toCount;
        }
    }
    _wheelStale = 0;
}

// Needs at least one entry in the wheel, otherwise the scan would not end. With _current at 100
// and only bucket 130 filled, it starts at 101, skips the 27 bits left in that word, finds bit 2
// of the next and returns 100 + 1 + 29 = 130.
int64_t PendingEventQueue::nextWheelBucket() const {
    // Wheel entries lie in the buckets after _current and before _current + kWheelBuckets.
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

// --- order ----------------------------------------------------------------------------------

void PendingEventQueue::enter(ScheduledEventRecord* record) {
    // A new order on every entry puts a re-added record behind others of the same due time, and
    // makes any entry left from an earlier use of the record stale.
    record->order = ++lastOrder;
    file(Entry{dueKey(record->dueTime), record->order, record}, bucketOf(record->dueTime));
    ++_live;
}

void PendingEventQueue::file(const Entry& entry, int64_t bucket) {
    // With _current at 100, buckets up to 100 go to the near heap, 101 to 8291 to the wheel and
    // 8292 on to the far heap; 8292 would share its wheel slot with 100.
    if (bucket <= _current) {
        entry.record->place = InNear;
        _near.push(entry);
    } else if (bucket - _current < static_cast<int64_t>(kWheelBuckets)) {
        entry.record->place = InWheel;
        wheelAppend(static_cast<uint32_t>(static_cast<uint64_t>(bucket) % kWheelBuckets), entry);
    } else {
        entry.record->place = InFar;
        _far.push(entry);
    }
}

void PendingEventQueue::advance(int64_t bucketIndex) {
    // Set first, because file measures distances from it. The run list must be used up by now, as
    // it is cleared here.
    _current = bucketIndex;
    _run.clear();
    _runAt = 0;
    const uint32_t b = static_cast<uint32_t>(static_cast<uint64_t>(bucketIndex) % kWheelBuckets);
    Bucket& bucket = _buckets[b];
    if (bucket.first != kNone) {
        // Ask for every record of a long bucket before reading any, so their fetches overlap
        // the walk along its chain.
        if (bucket.first != bucket.last)
            for (uint32_t c = bucket.first; c != kNone; c = _chunks[c].next) {
                const uint32_t n = c == bucket.last ? bucket.lastCount : kChunkEntries;
                for (uint32_t i = 0; i < n; ++i) __builtin_prefetch(_chunks[c].entries[i].record);
            }
        for (uint32_t c = bucket.first; c != kNone;) {
            const Chunk& chunk = _chunks[c];
            const uint32_t n = c == bucket.last ? bucket.lastCount : kChunkEntries;
            for (uint32_t i = 0; i < n; ++i) {
                const Entry& e = chunk.entries[i];
                --_wheelEntries;
                if (!isLive(e, InWheel)) {
                    --_wheelStale;
                    continue;
                }
                e.record->place = InRun;
                __builtin_prefetch(e.record->event);  // runs soon
                _run.push_back(e);
            }
            _freeChunks.push_back(c);
            c = chunk.next;
        }
        bucket = Bucket{};
        _wheelBits[b / 64] &= ~(uint64_t(1) << (b % 64));
        sortRun();
    }
    // The wheel's reach has moved on, so far entries that now fit are filed again with their old
    // order, which keeps ties right. After a jump to the far heap's first bucket, the live entries
    // of that bucket land in the near heap.
    while (!_far.empty() && bucketOf(secondsOf(_far.top().due)) - _current < static_cast<int64_t>(kWheelBuckets)) {
        // A copy, because pop overwrites the slot that top refers to.
        const Entry e = _far.top();
        _far.pop();
        if (!isLive(e, InFar)) {
            --_farStale;
            continue;
        }
        file(e, bucketOf(secondsOf(e.due)));
    }
}

void PendingEventQueue::sortRun() {
    // Orders are unique, so no two entries tie and an unstable sort still gives one result.
    const auto less = [](const Entry& x, const Entry& y) { return before(x, y); };
    if (_run.size() > 16) {
        std::sort(_run.begin(), _run.end(), less);
        return;
    }
    // Most buckets hold a handful of records.
    for (size_t i = 1; i < _run.size(); ++i) {
        const Entry e = _run[i];
        size_t j = i;
        for (; j > 0 && less(e, _run[j - 1]); --j) _run[j] = _run[j - 1];
        _run[j] = e;
    }
}

void PendingEventQueue::dropStaleHeads() {
    while (_runAt < _run.size() && !isLive(_run[_runAt], InRun)) ++_runAt;
    while (!_near.empty() && !isLive(_near.top(), InNear)) {
        _near.pop();
        --_nearStale;
    }
}

// Valid only after settle returned true: a used-up run list then means that the near heap holds an
// entry.
bool PendingEventQueue::nearIsHead() const {
    return _runAt == _run.size() || (!_near.empty() && before(_near.top(), _run[_runAt]));
}

bool PendingEventQueue::settle(int64_t upTo) {
    for (;;) {
        dropStaleHeads();
        // Whatever is here lies in a bucket at or before _current, so it precedes everything in
        // the wheel, and the wheel in turn precedes the far heap.
        if (_runAt < _run.size() || !_near.empty()) return true;
        int64_t next;
        if (_wheelEntries)
            next = nextWheelBucket();
        else if (!_far.empty())
            next = bucketOf(secondsOf(_far.top().due));
        else
            return false;
        // Stopping at upTo keeps _current from running ahead of the time asked for, so records
        // added later can still use the wheel rather than the near heap.
        if (next > upTo) return false;
        advance(next);
    }
}

// --- records --------------------------------------------------------------------------------

void PendingEventQueue::reserveForAdd() {
    // Entries live or stale in the wheel, plus one record that is executing and comes back.
    const size_t records = _live + _wheelStale + 2;
    // Full chunks plus one partly filled chunk for each bucket in use. With 98 live records and
    // none stale, records is 100 and the sum is 10 + 100 + 1 = 111.
    const size_t chunks = records / kChunkEntries + std::min<size_t>(records, kWheelBuckets) + 1;
    if (_chunks.capacity() < chunks) {
        _chunks.reserve(std::max(chunks, _chunks.capacity() * 2));
        _freeChunks.reserve(_chunks.capacity());
    }
    auto room = [](std::vector<Entry>& v, size_t n) {
        if (v.capacity() < n) v.reserve(std::max(n, v.capacity() * 2));
    };
    room(_run, records);
    room(_near.entries, _live + _nearStale + 2);
    room(_far.entries, _live + _farStale + 2);
}

void PendingEventQueue::add(ScheduledEventRecord* record) {
    _headReady = false;
    insertId(record->id, record);
    reserveForAdd();
    enter(record);
}

// popHead left the id in the table and add already reserved room for a returning record, so
// neither step is repeated.
[[gnu::flatten]] void PendingEventQueue::readd(ScheduledEventRecord* record) {
    _headReady = false;
    enter(record);
}

[[gnu::flatten]] bool PendingEventQueue::headIsDue(double now) {
    if (!settle(bucketOf(now))) return false;
    const Entry& head = nearIsHead() ? _near.top() : _run[_runAt];
    _headReady = true;
    // Buckets are too coarse to decide this: at 1.0005 s a record due at 1.0009 s shares bucket
    // 1024 but is not yet due.
    return !(head.record->dueTime > now);
}

[[gnu::flatten]] ScheduledEventRecord* PendingEventQueue::popHead() {
    // A head found by headIsDue is still in front while _headReady holds, so settling again is
    // skipped.
    if (!_headReady && !settle(kLastBucket)) return nullptr;
    _headReady = false;
    ScheduledEventRecord* head;
    if (nearIsHead()) {
        head = _near.top().record;
        _near.pop();
    } else {
        head = _run[_runAt++].record;
    }
    head->place = Nowhere;
    --_live;
    return head;
}

ScheduledEventRecord* PendingEventQueue::findPending(uint32_t id) const {
    if (id == 0) return nullptr;
    const uint32_t mask = static_cast<uint32_t>(_ids.size() - 1);
    // The probe ends at an empty cell, which exists because the table is kept at most half full.
    // Cells of the same id whose record is executing are passed over.
    for (uint32_t c = cellOf(id);; c = (c + 1) & mask) {
        const IdCell& cell = _ids[c];
        if (cell.id == 0) return nullptr;
        if (cell.id == id && cell.record->place != Nowhere) return cell.record;
    }
}

void PendingEventQueue::forget(ScheduledEventRecord* record) {
    _headReady = false;
    eraseId(record->id, record);
    switch (record->place) {
    case Nowhere: return;  // taken by popHead
    case InRun: break;     // passed over when the run list reaches it
    case InNear: ++_nearStale; break;
    case InWheel: ++_wheelStale; break;
    case InFar: ++_farStale; break;
    }
    const Place place = static_cast<Place>(record->place);
    // Done before the sweeps, which would otherwise keep this entry as live while the stale count
    // goes back to 0.
    record->place = Nowhere;
    --_live;
    // Time standing still while events come and go must not pile stale entries up.
    if (place == InWheel && _wheelStale > kWheelSweepAt && _wheelStale * 2 > _wheelEntries) sweepWheel();
    if (place == InNear && _nearStale > kHeapSweepAt && _nearStale * 2 > _near.entries.size()) {
        _near.sweep(InNear);
        _nearStale = 0;
    }
    if (place == InFar && _farStale > kHeapSweepAt && _farStale * 2 > _far.entries.size()) {
        _far.sweep(InFar);
        _farStale = 0;
    }
}

// --- id table -------------------------------------------------------------------------------

void PendingEventQueue::insertId(uint32_t id, ScheduledEventRecord* record) {
    // Growth comes before the mask and the cell are worked out, since both depend on the size: 512
    // cells hold 256 ids and the next one doubles the table.
    if ((_idCount + 1) * 2 > _ids.size()) growIds();
    const uint32_t mask = static_cast<uint32_t>(_ids.size() - 1);
    uint32_t c = cellOf(id);
    while (_ids[c].id != 0) c = (c + 1) & mask;
    _ids[c] = IdCell{id, record};
    ++_idCount;
}

void PendingEventQueue::eraseId(uint32_t id, const ScheduledEventRecord* record) {
    const uint32_t mask = static_cast<uint32_t>(_ids.size() - 1);
    uint32_t c = cellOf(id);
    for (;; c = (c + 1) & mask) {
        if (_ids[c].id == 0) return;
        if (_ids[c].id == id && _ids[c].record == record) break;
    }
    // Backward shift: pull later cells of the probe run into the gap where their home allows.
    uint32_t gap = c;
    for (uint32_t next = (gap + 1) & mask; _ids[next].id != 0; next = (next + 1) & mask) {
        const uint32_t home = cellOf(_ids[next].id);
        // A cell may move only if the gap does not lie before its home. From 7 to a gap at 6, home
        // 5 gives 2 >= 1 and moves; home 7 gives 0 >= 1 and stays, as a lookup starting at 7 would
        // miss it.
        if (((next - home) & mask) >= ((next - gap) & mask)) {
            _ids[gap] = _ids[next];
            gap = next;
        }
    }
    _ids[gap] = IdCell{0, nullptr};
    --_idCount;
}

void PendingEventQueue::growIds() {
    std::vector<IdCell> old(_ids.size() * 2, IdCell{0, nullptr});
    old.swap(_ids);
    // One bit less of shift gives cellOf one bit more, matching the doubled size; this must
    // precede the reinsertion below.
    --_idShift;
    _idCount = 0;
    for (const IdCell& cell : old)
        if (cell.id != 0) insertId(cell.id, cell.record);
}
