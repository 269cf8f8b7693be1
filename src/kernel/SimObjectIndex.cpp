/*
 * Keeps entity entries in buckets chosen by address, so a lookup scans one bucket while a walk
 * scans them all. Entities enter through add or update, which look first so that none is listed
 * twice. The methods take no lock themselves: callers that share the index with other threads must
 * hold lock() or a gate around them.
 */
#include "kernel/SimObjectIndex.h"

#include <atomic>

SimObjectIndex* theSimObjectIndex = nullptr;

namespace {
// Constant initialisation sets the null before any dynamic initialiser runs, so a source
// registered during start-up is not overwritten.
constinit std::atomic<SimObjectIndex::VolumeSource> volumeSource{nullptr};
}  // namespace

void SimObjectIndex::setVolumeSource(VolumeSource source) { volumeSource.store(source, std::memory_order_release); }

SimObjectVisitor::~SimObjectVisitor() = default;

SimObjectIndex::SimObjectIndex() = default;
SimObjectIndex::~SimObjectIndex() = default;

// The pointer holds only until its bucket changes, as push_back and erase can move entries. An
// address of 0x1230 gives 291, and 291 % 17 selects bucket 2.
SimObjectIndex::Entry* SimObjectIndex::find(const CEntity* entity) {
    for (Entry& e : _buckets[bucketOf(entity)])
        if (e.entity == entity) return &e;
    return nullptr;
}

const SimObjectIndex::Entry* SimObjectIndex::find(const CEntity* entity) const {
    for (const Entry& e : _buckets[bucketOf(entity)])
        if (e.entity == entity) return &e;
    return nullptr;
}

void SimObjectIndex::add(CEntity* entity, double time) {
    if (!entity || find(entity)) return;
    // The acquire load pairs with the release store in setVolumeSource, so what the registering
    // thread wrote before it is visible here.
    const VolumeSource source = volumeSource.load(std::memory_order_acquire);
    SphereRecord record = source ? source(entity, time) : SphereRecord();
    _buckets[bucketOf(entity)].push_back(Entry{entity, record});
}

void SimObjectIndex::update(CEntity* entity, const SphereRecord& record) {
    if (!entity) return;
    if (Entry* e = find(entity)) {
        e->record = record;
        return;
    }
    _buckets[bucketOf(entity)].push_back(Entry{entity, record});
}

int SimObjectIndex::remove(CEntity* entity) {
    auto& bucket = _buckets[bucketOf(entity)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->entity == entity) {
            // erase keeps the order of the remaining entries, on which the newest-first walks
            // depend.
            bucket.erase(it);
            return 1;
        }
    }
    return 0;
}

void SimObjectIndex::clear() {
    for (auto& bucket : _buckets) bucket.clear();
}

bool SimObjectIndex::contains(const CEntity* entity) const { return find(entity) != nullptr; }

// Points into the index itself: copy the record if it must outlast the next add, update, remove or
// clear.
const SphereRecord* SimObjectIndex::recordOf(const CEntity* entity) const {
    const Entry* e = find(entity);
    return e ? &e->record : nullptr;
}

int SimObjectIndex::size() const {
    size_t n = 0;
    for (const auto& bucket : _buckets) n += bucket.size();
    return static_cast<int>(n);
}

// start() runs even when nothing matches, so a list visitor ends up empty instead of keeping old
// results. The visitor must not add or remove entities during the walk, which would invalidate the
// iterators.
void SimObjectIndex::forEach(const BoundingVolume& volume, SimObjectVisitor& visitor) const {
    visitor.start();
    for (const auto& bucket : _buckets)
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
            if (volume.intersects(it->record, true)) visitor.add(it->entity);
}

void SimObjectIndex::forEachMatching(const SphereRecord& query, SimObjectVisitor& visitor) const {
    visitor.start();
    for (const auto& bucket : _buckets)
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
            if (BoundingVolume::spheresTouch(query.radius, query.worldCentre, it->record.radius, it->record.worldCentre))
                visitor.add(it->entity);
}

void SimObjectIndex::forAll(SimObjectVisitor& visitor) const {
    visitor.start();
    for (const auto& bucket : _buckets)
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) visitor.add(it->entity);
}
