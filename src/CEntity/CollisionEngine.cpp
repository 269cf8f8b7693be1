/*
 * Finds overlapping pairs among registered objects in stages that each narrow the next. At
 * intervals, detect() has the objects near an active one gathered as candidates; on each call it
 * then checks active objects against them by class mask and bounding sphere, and last by shape
 * where both have one. Both searches use the same hash grid and item arrays, so each refills them
 * before use. The grid only saves time: a search it can't serve falls back to a scan of every
 * item, and hits are sorted so that both ways give the same order.
 */
#include "CEntity/CollisionEngine.h"

#include <algorithm>
#include <cmath>

namespace {
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Float rounding in the exact tests may accept a distance a hair over the reach; the grid
// searches a little wider so it never misses one.
double searchReach(double reach) { return reach * 1.0001 + 1.0e-3; }

// The few hits of one active object, into item order.
void sortHits(std::uint16_t* hits, int n) {
    // Insertion sort, quadratic in the number of hits, so it suits short lists only.
    for (int i = 1; i < n; ++i) {
        const std::uint16_t h = hits[i];
        int j = i;
        for (; j > 0 && hits[j - 1] > h; --j) hits[j] = hits[j - 1];
        hits[j] = h;
    }
}
}  // namespace

// --- grid -----------------------------------------------------------------------------------

int32_t CollisionEngine::Grid::coord(double v, double cell) {
    // Rounds down rather than toward zero, so the cells on both sides of 0 have equal width: v =
    // -3 with cell 2 gives q = -1.5, truncates to -1 and is lowered to -2. The limits keep the
    // cast within int32_t.
    const double q = v / cell;
    constexpr double kLimit = 1.0e9;  // far positions share the outermost cells
    if (q >= kLimit) return static_cast<int32_t>(kLimit);
    if (q <= -kLimit) return -static_cast<int32_t>(kLimit);
    const int32_t t = static_cast<int32_t>(q);
    return t - (static_cast<double>(t) > q);
}

// Different cells may share a bucket, so whoever visits items must still test their distance. The
// products wrap as unsigned numbers, and the mask needs kBuckets to be a power of two.
std::uint32_t CollisionEngine::Grid::bucket(int32_t x, int32_t y, int32_t z) {
    const std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                            static_cast<std::uint32_t>(z) * 83492791u;
    return (h ^ (h >> 15)) & (kBuckets - 1);
}

// A counting sort in three passes: count the items per bucket, turn the counts into start offsets,
// then place the items. The cell size is kept because visitNear must map coordinates exactly as
// here.
void CollisionEngine::Grid::build(const Vec3* positions, int count, double cell) {
    cell_ = cell;
    live_.fill(0);
    for (int i = 0; i < count; ++i) {
        const Vec3& p = positions[i];
        if (!finite(p)) {
            // Such an item is never placed in a bucket, so visitNear can't offer it.
            bucket_[static_cast<std::size_t>(i)] = kNoBucket;
            continue;
        }
        const std::uint32_t b = bucket(coord(p.x, cell), coord(p.y, cell), coord(p.z, cell));
        bucket_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(b);
        ++live_[b];
    }
    // Counts 2, 0, 3 give starts 0, 2, 2. Each count returns to 0 because the next loop uses it as
    // the bucket's fill position and so restores it.
    std::uint16_t at = 0;
    for (int b = 0; b < kBuckets; ++b) {
        start_[static_cast<std::size_t>(b)] = at;
        at = static_cast<std::uint16_t>(at + live_[static_cast<std::size_t>(b)]);
        live_[static_cast<std::size_t>(b)] = 0;
    }
    // Filled in item order, so each bucket lists its items in that order.
    for (int i = 0; i < count; ++i) {
        const std::uint16_t b = bucket_[static_cast<std::size_t>(i)];
        if (b == kNoBucket) continue;
        const std::uint16_t slot = static_cast<std::uint16_t>(start_[b] + live_[b]++);
        entries_[slot] = static_cast<std::uint16_t>(i);
        slot_[static_cast<std::size_t>(i)] = slot;
    }
}

// Offers the live items of every cell that the cube around the centre touches. False means too
// many cells, decided before the first visit, so the caller can scan everything without having
// seen an item already. An item can be offered twice when two of the cells share a bucket.
template <class Visit> bool CollisionEngine::Grid::visitNear(const Vec3& centre, double reach, Visit&& visit) {
    constexpr long kMostCells = 64;
    const int32_t lo[3] = {coord(centre.x - reach, cell_), coord(centre.y - reach, cell_),
                           coord(centre.z - reach, cell_)};
    const int32_t hi[3] = {coord(centre.x + reach, cell_), coord(centre.y + reach, cell_),
                           coord(centre.z + reach, cell_)};
    long cells = 1;
    for (int k = 0; k < 3; ++k) {
        cells *= static_cast<long>(hi[k]) - lo[k] + 1;
        if (cells > kMostCells) return false;
    }
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z) {
                const std::uint32_t b = bucket(x, y, z);
                const std::uint16_t first = start_[b];
                for (std::uint16_t k = first; k < first + live_[b];) {
                    const std::uint16_t item = entries_[k];
                    // A visitor's true removes the item until the next build. With A, B, C in
                    // slots 10 to 12, taking A puts C in slot 10 and A in slot 12 and leaves two
                    // live; k stays at 10 so that C is looked at next.
                    if (!visit(item)) {
                        ++k;
                        continue;
                    }
                    // Taken: the bucket's last live item moves into its place.
                    const std::uint16_t last = static_cast<std::uint16_t>(first + --live_[b]);
                    entries_[k] = entries_[last];
                    slot_[entries_[k]] = k;
                    entries_[last] = item;
                    slot_[item] = last;
                }
            }
    return true;
}

CollisionEngine::CollisionEngine() : table_(std::make_unique<CollisionObjectTable>()) { init(true, false); }

CollisionEngine::~CollisionEngine() = default;

// May be called again: existing shapes stay, and a changed useShapes affects only objects added
// later.
int CollisionEngine::init(bool useShapes, bool secondFlag) {
    if (!shapes_) shapes_ = std::make_unique<CollisionShapeSet>();
    table_->useShapes = useShapes;
    table_->secondFlag = secondFlag;
    return 1;
}

// Drops the objects and their shape instances together, as the records point to the instances; the
// shape set itself stays.
int CollisionEngine::reset() {
    table_->clear();
    if (!shapes_) return 0;
    shapes_->removeAllInstances();
    return 1;
}

void CollisionEngine::copyPose(CollisionObject& rec, const CollisionPose& pose) {
    rec.position = pose.position;
    rec.orientation = pose.orientation;
    rec.attitude = pose.attitude;
}

// The shape instance is registered under the record's own index, which is how remove() finds it
// later. Without an instance the object is still added, with size and radius 0.
int CollisionEngine::add(const float* vertices, int vertexCount, std::string_view shapeName,
                         const CollisionPose& pose, std::uint32_t mask, std::uint32_t cls, bool active, int detail,
                         const CollisionActiveParams* params) {
    CollisionObjectTable& t = *table_;
    const int index = t.freeIndex();
    if (index < 0) return kTableFull;

    CollisionObject rec;
    rec.id = index;
    rec.active = active;
    rec.mask = mask;
    rec.cls = cls;
    copyPose(rec, pose);
    if (params) rec.reserved = params->kind;

    CollisionShapeInstance* inst =
        shapes_ ? shapes_->instanceFor(vertices, vertexCount, shapeName, index, detail < 1 ? 0 : detail) : nullptr;
    if (inst) inst->setPose(pose);
    rec.shape = inst;

    t.records[static_cast<std::size_t>(index)] = rec;
    // The count grows only when the index lies just past the records in use; a lower index leaves
    // it as it is.
    if (index == t.count) ++t.count;
    if (active)
        t.active.push_back({params ? *params : CollisionActiveParams(), index});
    else
        t.passive.push_back(index);

    CollisionObject& stored = t.records[static_cast<std::size_t>(index)];
    stored.size = size(stored);
    stored.radius = std::sqrt(squaredRadius(stored));
    // Size and radius are taken from the shape before it is dropped, so an object with negative
    // detail, or added while shapes are off, still collides by its sphere.
    if (stored.shape && (!t.useShapes || detail < 0)) {
        shapes_->removeInstance(index);
        stored.shape = nullptr;
    }
    return index;
}

const CollisionObject* CollisionEngine::object(int id) const {
    return table_->isValid(id) ? &table_->records[static_cast<std::size_t>(id)] : nullptr;
}

// The candidates are not rebuilt here; a new position or speed affects them at the next rebuild.
int CollisionEngine::update(int id, const CollisionPose& pose, const CollisionMotion& motion) {
    if (!table_->isValid(id)) return 0;
    CollisionObject& rec = table_->records[static_cast<std::size_t>(id)];
    copyPose(rec, pose);
    if (rec.shape) rec.shape->setPose(pose);
    rec.velocity = motion.velocity;
    rec.speed = motion.speed;
    return 1;
}

// Returns 0 for a passive object too, since only the active list holds parameters.
int CollisionEngine::setActiveParams(int id, const CollisionActiveParams& params) {
    if (!table_->isValid(id)) return 0;
    for (auto& e : table_->active)
        if (e.index == id) {
            e.params = params;
            return 1;
        }
    return 0;
}

int CollisionEngine::remove(int id) {
    if (!table_->isValid(id)) return 0;
    CollisionObject& rec = table_->records[static_cast<std::size_t>(id)];
    // From here on only the parameter id names the slot, as the record no longer holds its index.
    rec.id = CollisionObject::kRemoved;
    if (rec.shape) shapes_->removeInstance(id);
    rec.shape = nullptr;
    table_->dropFromLists(id);
    return 1;
}

void CollisionEngine::rebuildCandidates() {
    CollisionObjectTable& t = *table_;
    t.candidates.clear();
    t.isCandidate.fill(false);
    // Items: the active objects, then the passive ones, the order in which each active object
    // takes its new candidates; an object found by an earlier active object is not found again.
    int items = 0;
    for (const auto& e : t.active) itemObject_[static_cast<std::size_t>(items++)] = e.index;
    for (int b : t.passive) itemObject_[static_cast<std::size_t>(items++)] = b;
    double cell = 0.0;
    for (int i = 0; i < items; ++i) {
        const CollisionObject& o = t.records[static_cast<std::size_t>(itemObject_[static_cast<std::size_t>(i)])];
        itemPosition_[static_cast<std::size_t>(i)] = o.position;
        // The largest reach of any active object sets the grid: cells twice that wide let a search
        // cube span about two cells per axis.
        if (o.active) cell = std::max(cell, std::fabs(2.0 * (static_cast<double>(o.speed) + kCandidateReach)));
    }
    const bool gridded = std::isfinite(cell) && cell > 0.0;
    if (gridded) grid_.build(itemPosition_.data(), items, 2.0 * cell);
    int remaining = items;
    for (const auto& ea : t.active) {
        if (remaining == 0) break;
        const CollisionObject& a = t.records[static_cast<std::size_t>(ea.index)];
        // Speed widens the reach so that fast objects gather candidates from further away, to last
        // until the next rebuild.
        const float reach = 2.0f * (a.speed + kCandidateReach);
        const float reachSq = reach * reach;
        if (std::isnan(reachSq) || !finite(a.position)) continue;  // nothing is ever within reach
        int hits = 0;
        // An object becomes a candidate once, whichever active object reaches it first; it never
        // takes itself, but another active object may take it. The negated comparison also turns
        // away a NaN distance.
        auto take = [&](int item) {
            const int bIndex = itemObject_[static_cast<std::size_t>(item)];
            if (bIndex == a.id || t.isCandidate[static_cast<std::size_t>(bIndex)]) return false;
            const CollisionObject& b = t.records[static_cast<std::size_t>(bIndex)];
            if (!(squaredDistance(a.position, b.position) < reachSq)) return false;
            t.isCandidate[static_cast<std::size_t>(bIndex)] = true;
            hits_[static_cast<std::size_t>(hits++)] = static_cast<std::uint16_t>(item);
            return true;
        };
        if (!gridded || !grid_.visitNear(a.position, searchReach(std::fabs(static_cast<double>(reach))), take))
            for (int i = 0; i < items; ++i) take(i);
        // The grid offers items by cell, and taking one reorders its bucket, so the sort is what
        // makes the candidate order independent of the grid.
        sortHits(hits_.data(), hits);
        for (int h = 0; h < hits; ++h) t.candidates.push_back(itemObject_[hits_[static_cast<std::size_t>(h)]]);
        remaining -= hits;
    }
}

// Spheres must truly overlap: radii 3 and 4 accept a squared distance of 48 but not 49. A pair
// turned away by its spheres leaves the result untouched, while one turned away by its shapes has
// already overwritten it.
bool CollisionEngine::testPair(CollisionObject& a, CollisionObject& b, CollisionPair& result) {
    if (!table_->isValid(a.id) || !table_->isValid(b.id) || a.id == b.id) return false;
    const float reach = a.radius + b.radius;
    if (!(squaredDistance(a.position, b.position) < reach * reach)) return false;
    result = CollisionPair();
    result.idA = a.id;
    result.idB = b.id;
    // If either object lacks a shape, the sphere overlap alone counts as a collision.
    if (a.shape && b.shape) {
        CollisionShapeInstance& ia = *a.shape;
        CollisionShapeInstance& ib = *b.shape;
        // The shape test reads the instances, so they take the records' current pose and rebuild
        // what depends on it first.
        ia.position = a.position; ia.orientation = a.orientation; ia.attitude = a.attitude;
        ib.position = b.position; ib.orientation = b.orientation; ib.attitude = b.attitude;
        ia.rebuildOrientation();
        ib.rebuildOrientation();
        if (!CollisionShapeSet::overlap(ia, ib, result)) return false;
    }
    return true;
}

// Returns the same number it stores in count. Every slot of pairs is cleared first, so those past
// count hold default pairs.
int CollisionEngine::detect(std::span<CollisionPair> pairs, int& count, float time, int /*flag*/) {
    for (auto& p : pairs) p = CollisionPair();
    count = 0;
    working_ = CollisionPair();
    CollisionObjectTable& t = *table_;
    // Between rebuilds the old candidates serve, so an object just added can be found as the
    // second of a pair only after the next rebuild.
    if (t.lastRebuild + kRebuildInterval < time) {
        rebuildCandidates();
        t.lastRebuild = time;
    }
    const int capacity = static_cast<int>(pairs.size());
    const int items = static_cast<int>(t.candidates.size());
    if (items == 0 || t.active.empty()) return count;
    // Items: the candidates in their order. Spheres meet only within the two largest radii.
    double widest = 0.0, widestActive = 0.0;
    for (int i = 0; i < items; ++i) {
        const CollisionObject& b = t.records[static_cast<std::size_t>(t.candidates[static_cast<std::size_t>(i)])];
        itemPosition_[static_cast<std::size_t>(i)] = b.position;
        widest = std::max(widest, static_cast<double>(b.radius));
    }
    for (const auto& ea : t.active)
        widestActive = std::max(widestActive, static_cast<double>(t.records[static_cast<std::size_t>(ea.index)].radius));
    const double cell = 2.0 * (widest + widestActive);
    if (!(cell > 0.0)) return count;  // every radius 0: no sphere ever overlaps another
    const bool gridded = std::isfinite(cell);
    if (gridded) grid_.build(itemPosition_.data(), items, cell);
    for (const auto& ea : t.active) {
        CollisionObject& a = t.records[static_cast<std::size_t>(ea.index)];
        if (!finite(a.position)) continue;  // no distance to it is below a reach
        nextStamp();
        int hits = 0;
        auto near = [&](int item) {
            // The stamp marks items already seen for this active object; without it, cells sharing
            // a bucket could report one pair twice.
            if (itemStamp_[static_cast<std::size_t>(item)] == stamp_) return false;
            itemStamp_[static_cast<std::size_t>(item)] = stamp_;
            const CollisionObject& b = t.records[static_cast<std::size_t>(t.candidates[static_cast<std::size_t>(item)])];
            // The mask works one way: a's mask of 6 accepts b's class of 4, whatever b's own mask
            // says. Two active objects can therefore appear as two pairs, once in each order.
            if (a.id == b.id || (b.cls & a.mask) == 0) return false;
            const float reach = a.radius + b.radius;
            if (squaredDistance(a.position, b.position) < reach * reach)
                hits_[static_cast<std::size_t>(hits++)] = static_cast<std::uint16_t>(item);
            return false;
        };
        // Adding the widest candidate radius makes the cube large enough for any candidate that
        // could touch this object.
        if (!gridded || !grid_.visitNear(a.position, searchReach(a.radius + widest), near)) {
            nextStamp();
            for (int i = 0; i < items; ++i) near(i);
        }
        sortHits(hits_.data(), hits);
        for (int h = 0; h < hits; ++h) {
            CollisionObject& b = t.records[static_cast<std::size_t>(t.candidates[hits_[static_cast<std::size_t>(h)]])];
            if (!testPair(a, b, working_)) continue;
            // Checked only once a further pair is confirmed, so a full buffer ends the search and
            // later pairs are dropped.
            if (count == capacity) return count;
            pairs[static_cast<std::size_t>(count++)] = working_;
        }
    }
    return count;
}

// When the counter wraps to 0, old marks could match new stamps, so all are cleared and counting
// restarts at 1, leaving 0 to mean unseen.
void CollisionEngine::nextStamp() {
    if (++stamp_ == 0) {
        itemStamp_.fill(0);
        stamp_ = 1;
    }
}

bool CollisionEngine::lowestPoint(int id, Vec3& world, Vec3& local) {
    if (!table_->isValid(id) || !shapes_) return false;
    return shapes_->lowestPoint(id, world, local);
}

bool CollisionEngine::verticesBelow(int id, std::vector<ShapeVertex>& result, float height, bool belowMode) {
    if (!table_->isValid(id) || !shapes_) {
        // Emptied so that the caller doesn't read vertices left from an earlier call.
        result.clear();
        return false;
    }
    return shapes_->verticesBelow(id, result, height, belowMode);
}

bool CollisionEngine::contactVertices(int id, ShapeVertex* buffer, int& count, float height) {
    count = 0;
    if (!table_->isValid(id) || !shapes_) return false;
    return shapes_->contactVertices(id, buffer, count, height);
}

// Without a shape the object is a point, which can still lie within another object's sphere.
float CollisionEngine::squaredRadius(const CollisionObject& object) const {
    return object.shape ? CollisionShapeSet::squaredRadius(*object.shape) : 0.0f;
}

Vec3 CollisionEngine::size(const CollisionObject& object) const {
    return object.shape ? CollisionShapeSet::size(*object.shape) : Vec3();
}
