/*
 * Keeps named shapes and one posed instance per object id, and answers geometric questions about
 * them. An instance only points at its shape, so many objects can share one box tree, and the
 * caller must set a pose before a query means anything. The pair test brings B into A's frame and
 * walks both trees down to touching leaves. The vertex queries instead place the leaf corners in
 * the world through one scratch buffer, which each such query overwrites.
 */
#include "CEntity/CollisionShapeSet.h"

#include <cmath>
#include <string>

#include "platform/dbg.h"

CollisionShapeInstance* CollisionShapeSet::instanceFor(const float* vertices, int vertexCount, std::string_view name,
                                                       int id, int detail) {
    // Refused before the lookup and before the instance map is touched, so an instance the id
    // already had survives a refusal.
    if (!CollisionShape::nameFits(name)) {
        plat::dbg::debugOut("CollisionShapeSet: shape name of " + std::to_string(name.size()) +
                            " bytes is too long, object " + std::to_string(id) + " gets no shape\n");
        return nullptr;
    }
    // The name alone decides sharing: when it is found, the vertices and detail passed in are
    // ignored.
    const CollisionShape* shape = findShape(name);
    if (!shape) {
        auto built = CollisionShape::build(vertices, vertexCount, name, detail);
        if (!built) return nullptr;
        shape = built.get();
        // The vector owns the shape through a pointer, so the raw pointer taken above stays valid
        // when the vector grows.
        shapes_.push_back(std::move(built));
    }
    CollisionShapeInstance& inst = instances_[id];
    // Resets a reused entry in place, so pointers to the id's earlier instance now see the new
    // shape and a default pose.
    inst = CollisionShapeInstance();
    inst.id = id;
    inst.shape = shape;
    return &inst;
}

CollisionShapeInstance* CollisionShapeSet::instance(int id) {
    auto it = instances_.find(id);
    return it == instances_.end() ? nullptr : &it->second;
}

void CollisionShapeSet::removeInstance(int id) { instances_.erase(id); }
void CollisionShapeSet::removeAllInstances() { instances_.clear(); }

// Instances go first because they hold plain pointers into the shapes.
void CollisionShapeSet::destroyShapes() {
    instances_.clear();
    shapes_.clear();
}

const CollisionShape* CollisionShapeSet::findShape(std::string_view name) const {
    for (const auto& s : shapes_)
        if (s->isNamed(name)) return s.get();
    return nullptr;
}

namespace {

// One pair of instances under test: B's axes and offsets expressed in A's frame.
struct PairFrame {
    float r[3][3];     // r[i][j] = A axis i · B axis j
    // Two nearly parallel edges have a cross product near zero, where rounding alone could seem to
    // separate the boxes; the small margin prevents that.
    float absR[3][3];  // |r| widened for near-parallel edges
    Vec3 offset;       // Aᵀ·(position B − position A)
};

// Separating-axis test of two oriented boxes with half-sizes ha, hb and centre offset t
// (B relative to A, in A's frame).
bool separated(const PairFrame& f, const Vec3& ha, const Vec3& hb, const Vec3& t) {
    const auto& R = f.r;
    const auto& AR = f.absR;
    for (int i = 0; i < 3; ++i) {
        const float ra = ha[i];
        const float rb = hb.x * AR[i][0] + hb.y * AR[i][1] + hb.z * AR[i][2];
        if (std::fabs(t[i]) > ra + rb) return true;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ha.x * AR[0][j] + ha.y * AR[1][j] + ha.z * AR[2][j];
        const float rb = hb[j];
        const float d = t.x * R[0][j] + t.y * R[1][j] + t.z * R[2][j];
        if (std::fabs(d) > ra + rb) return true;
    }
    // The axis is A's edge i crossed with B's edge j. Each box's own edge i or j is perpendicular
    // to it and drops out, leaving two terms per box. The axis needs no normalising, since both
    // sides of the comparison scale alike.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ha[i1] * AR[i2][j] + ha[i2] * AR[i1][j];
            const float rb = hb[j1] * AR[i][j2] + hb[j2] * AR[i][j1];
            const float d = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::fabs(d) > ra + rb) return true;
        }
    }
    return false;
}

// Recursive descent that drops a pair of subtrees as soon as their enclosing boxes are apart. It
// stops at the first touching leaf pair, which need not be the deepest contact, and writes the
// contact only then.
bool nodesOverlap(const PairFrame& f, const CollisionBoxNode& a, const CollisionBoxNode& b, CollisionPair& contact) {
    const Vec3 cA = a.centre();
    const Vec3 cB = b.centre();
    const Vec3 rcB(f.r[0][0] * cB.x + f.r[0][1] * cB.y + f.r[0][2] * cB.z,
                   f.r[1][0] * cB.x + f.r[1][1] * cB.y + f.r[1][2] * cB.z,
                   f.r[2][0] * cB.x + f.r[2][1] * cB.y + f.r[2][2] * cB.z);
    // Both centres are relative to their shape's origin, so B's is rotated into A's frame before
    // the difference is taken.
    const Vec3 t = f.offset + rcB - cA;
    // Beyond the sum of the two half-diagonals no orientation lets the boxes touch.
    const float reach = 0.5f * (a.size.length() + b.size.length());
    if (t.lengthSquared() > reach * reach) return false;
    if (separated(f, a.size * 0.5f, b.size * 0.5f, t)) return false;
    if (a.isLeaf() && b.isLeaf()) {
        contact.centreA = cA;
        contact.centreB = cB;
        return true;
    }
    const CollisionBoxNode* al = a.low.get();
    const CollisionBoxNode* ah = a.high.get();
    const CollisionBoxNode* bl = b.low.get();
    const CollisionBoxNode* bh = b.high.get();
    if (al && bl && nodesOverlap(f, *al, *bl, contact)) return true;
    if (al && bh && nodesOverlap(f, *al, *bh, contact)) return true;
    if (ah && bl && nodesOverlap(f, *ah, *bl, contact)) return true;
    if (ah && bh && nodesOverlap(f, *ah, *bh, contact)) return true;
    // A leaf has no children to pair up, so it is held fixed while the other tree goes on
    // descending.
    if (a.isLeaf()) {
        if (bl && nodesOverlap(f, a, *bl, contact)) return true;
        if (bh && nodesOverlap(f, a, *bh, contact)) return true;
    }
    if (b.isLeaf()) {
        if (al && nodesOverlap(f, *al, b, contact)) return true;
        if (ah && nodesOverlap(f, *ah, b, contact)) return true;
    }
    return false;
}

}  // namespace

bool CollisionShapeSet::overlap(const CollisionShapeInstance& a, const CollisionShapeInstance& b,
                                CollisionPair& contact) {
    if (!a.shape || !b.shape) return false;
    // Placement is position + M·v, so A's frame sees a world vector as Mᵀ·d and B's axes
    // as Mᵀ_A·M_B.
    PairFrame f;
    // Transposing stands in for inverting, which holds only while the orientations are pure
    // rotations.
    const CollisionMatrix r = a.orientation.transposed() * b.orientation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            f.r[i][j] = r.at(i, j);
            f.absR[i][j] = std::fabs(f.r[i][j]) + 1e-6f;
        }
    f.offset = a.orientation.applyTransposed(b.position - a.position);
    return nodesOverlap(f, a.shape->root(), b.shape->root(), contact);
}

// Needs an instance with a shape. Corners beyond the scratch capacity are dropped, and entries
// past the returned count are left over from earlier queries.
int CollisionShapeSet::placeVertices(const CollisionShapeInstance& inst) {
    std::vector<const CollisionBoxNode*> leaves;
    inst.shape->root().collectLeaves(leaves);
    int n = 0;
    for (const CollisionBoxNode* leaf : leaves) {
        for (const Vec3& corner : leaf->corners) {
            if (n == kScratchVertices) return n;
            const Vec3 local = leaf->origin + corner;
            scratch_[n].local = local;
            scratch_[n].world = inst.toWorld(local);
            ++n;
        }
    }
    return n;
}

// Ties go to the first corner in leaf order, because only a strictly lower z replaces the best
// one. The outputs stay untouched on failure.
bool CollisionShapeSet::lowestPoint(int id, Vec3& world, Vec3& local) {
    CollisionShapeInstance* inst = instance(id);
    if (!inst) return false;
    const int n = placeVertices(*inst);
    if (n == 0) return false;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (scratch_[i].world.z < scratch_[best].world.z) best = i;
    world = scratch_[best].world;
    local = scratch_[best].local;
    return true;
}

bool CollisionShapeSet::verticesBelow(int id, std::vector<ShapeVertex>& result, float height, bool belowMode) {
    result.clear();
    CollisionShapeInstance* inst = instance(id);
    if (!inst) return false;
    const int n = placeVertices(*inst);
    if (belowMode) {
        for (int i = 0; i < n; ++i)
            if (scratch_[i].world.z < height) result.push_back(scratch_[i]);
        return !result.empty();
    }
    if (n == 0) return false;
    float lowest = scratch_[0].world.z;
    for (int i = 1; i < n; ++i) lowest = std::fmin(lowest, scratch_[i].world.z);
    // Exact comparison works here because the lowest value is a copy of one of these same heights.
    // The height argument plays no part in this mode.
    for (int i = 0; i < n; ++i)
        if (scratch_[i].world.z == lowest) result.push_back(scratch_[i]);
    return true;
}

// The buffer needs room for kScratchVertices entries, as no size is passed. A vertex exactly at
// the height is left out.
bool CollisionShapeSet::contactVertices(int id, ShapeVertex* buffer, int& count, float height) {
    count = 0;
    CollisionShapeInstance* inst = instance(id);
    if (!inst || !buffer) return false;
    const int n = placeVertices(*inst);
    for (int i = 0; i < n; ++i)
        if (scratch_[i].world.z < height) buffer[count++] = scratch_[i];
    return count > 0;
}
