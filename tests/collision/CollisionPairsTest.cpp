// The engine against a plain model of its rules over 2,000 recorded frames: the candidate list
// (every object within 2 * (speed + 1200) of some active object, in the order found, rebuilt at
// most every 2 s) and the pairs (each active object against each candidate, in list order, by
// class mask, bounding spheres and box trees, at most the buffer's size) must come out identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CEntity/CollisionEngine.h"
#include "CollisionTestModels.h"

using namespace collision_test;

namespace {

struct Lcg {
    uint32_t state;
    uint32_t next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
    float unit() { return static_cast<float>(next(1u << 20)) / static_cast<float>(1u << 20); }
};

// What the engine is expected to do, written the long way round.
class Model {
public:
    explicit Model(CollisionEngine& engine) : _engine(engine) {}

    void added(int id, bool active) { (active ? _active : _passive).push_back(id); }
    void removed(int id) {
        std::erase(_active, id);
        std::erase(_passive, id);
        std::erase(_candidates, id);
    }

    std::vector<CollisionPair> detect(float time, size_t capacity) {
        if (_lastRebuild + CollisionEngine::kRebuildInterval < time) {
            rebuild();
            _lastRebuild = time;
        }
        std::vector<CollisionPair> out;
        for (int ia : _active) {
            const CollisionObject& a = *_engine.object(ia);
            for (int ib : _candidates) {
                const CollisionObject& b = *_engine.object(ib);
                if (ia == ib || (b.cls & a.mask) == 0) continue;
                const float reach = a.radius + b.radius;
                if (!(squaredDistance(a.position, b.position) < reach * reach)) continue;
                CollisionPair p;
                p.idA = ia;
                p.idB = ib;
                if (a.shape && b.shape) {
                    place(a);
                    place(b);
                    if (!CollisionShapeSet::overlap(*a.shape, *b.shape, p)) continue;
                }
                if (out.size() == capacity) return out;
                out.push_back(p);
            }
        }
        return out;
    }
    const std::vector<int>& candidates() const { return _candidates; }

private:
    static void place(const CollisionObject& o) {
        o.shape->position = o.position;
        o.shape->orientation = o.orientation;
        o.shape->attitude = o.attitude;
        o.shape->rebuildOrientation();
    }
    void rebuild() {
        _candidates.clear();
        std::vector<int> all = _active;
        all.insert(all.end(), _passive.begin(), _passive.end());
        for (int ia : _active) {
            const CollisionObject& a = *_engine.object(ia);
            const float reach = 2.0f * (a.speed + CollisionEngine::kCandidateReach);
            for (int ib : all) {
                if (ib == ia || std::find(_candidates.begin(), _candidates.end(), ib) != _candidates.end()) continue;
                if (squaredDistance(a.position, _engine.object(ib)->position) < reach * reach)
                    _candidates.push_back(ib);
            }
        }
    }

    CollisionEngine& _engine;
    std::vector<int> _active, _passive, _candidates;
    float _lastRebuild = -1.0e30f;
};

struct Mover {
    int id;
    Vec3 at, velocity;
    float yaw;
};

std::string describe(const CollisionPair& p) {
    char text[160];
    std::snprintf(text, sizeof text, "%d-%d (%g %g %g) (%g %g %g)", p.idA, p.idB, p.centreA.x, p.centreA.y,
                  p.centreA.z, p.centreB.x, p.centreB.y, p.centreB.z);
    return text;
}

TEST(CollisionPairs, TwoThousandFramesMatchTheModel) {
    CollisionEngine engine;
    Model model(engine);
    Lcg rng{97};
    const std::vector<float> jet = cloudModel(300, 10, 15, 4);
    const std::vector<float> building = boxModel(Vec3(-20, -20, 0), Vec3(20, 20, 30));
    const std::vector<float> vehicle = boxModel(Vec3(-2, -4, 0), Vec3(2, 4, 3));
    const std::vector<float> missile = boxModel(Vec3(-0.2f, -2, -0.2f), Vec3(0.2f, 2, 0.2f));

    auto add = [&](const std::vector<float>* model3d, const char* name, Vec3 at, uint32_t mask, uint32_t cls,
                   bool active, int detail) {
        const int id = engine.add(model3d ? model3d->data() : nullptr, model3d ? vertexCount(*model3d) : 0, name,
                                  poseAt(at.x, at.y, at.z), mask, cls, active, detail);
        if (id >= 0) model.added(id, active);
        return id;
    };
    // Ground: a field of buildings and vehicles, some stacked on the same spot, one far away.
    for (int i = 0; i < 150; ++i) {
        const Vec3 at(static_cast<float>(i % 15) * 120.0f, static_cast<float>(i / 15) * 120.0f, 0);
        const bool car = i % 3 == 0;
        add(car ? &vehicle : &building, car ? "vehicle" : "building", at, 0, car ? 8u : 1u, false, 0);
    }
    add(&building, "building", Vec3(40, 40, 0), 0, 1, false, 0);
    add(&building, "building", Vec3(9000, 9000, 0), 0, 1, false, 0);
    add(nullptr, "marker", Vec3(500, 500, 0), 0, 1, false, 0);  // no shape: radius 0

    // Jets in pairs, 9 m apart, crossing the field low; a tight knot of eight that crowds the
    // pair buffer; sphere-only drones.
    std::vector<Mover> movers;
    for (int i = 0; i < 24; ++i) {
        const Vec3 at(-600.0f + static_cast<float>(i / 2) * 140.0f, -300.0f + static_cast<float>(i % 2) * 9.0f,
                      (i % 4 == 0) ? 15.0f : 60.0f + static_cast<float>(i));
        movers.push_back({add(&jet, "F-16", at, 27, 2, true, 4), at, Vec3(0, 180, 0), 0.3f});
    }
    for (int i = 0; i < 8; ++i) {
        const Vec3 at(900.0f + static_cast<float>(i) * 2.0f, 900, 80);
        movers.push_back({add(&jet, "F-16", at, 31, 2, true, 0), at, Vec3(30, 0, 0), 0.0f});
    }
    for (int i = 0; i < 6; ++i) {
        const Vec3 at(static_cast<float>(i) * 300.0f, 1500, 5);
        movers.push_back({add(&vehicle, "drone", at, 9, 16, true, -1), at, Vec3(-20, -40, 0), 0.0f});
    }

    std::vector<Mover> weapons;
    std::array<CollisionPair, 50> pairs;
    float time = 0.0f;
    long totalPairs = 0;
    int crowdedFrames = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        // Time runs at 60 frames per second with an occasional stall, so rebuilds come both on
        // schedule and late.
        time += (frame % 250 == 249) ? 3.0f : 1.0f / 60.0f;
        const float dt = 1.0f / 60.0f;
        for (Mover& m : movers) {
            m.at = m.at + m.velocity * dt;
            if (m.at.y > 2000) m.at.y = -300;
            if (m.at.x > 1400) m.at.x = 800;
            if (m.at.y < -300) m.at.y = 1800;
            const float speed = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.y * m.velocity.y);
            engine.update(m.id, poseAt(m.at.x, m.at.y, m.at.z, 0.05f, 0.1f, m.yaw), {m.velocity, speed});
        }
        // Weapons: fired from a jet, fast, removed after a while; their ids are reused.
        if (frame % 7 == 0 && weapons.size() < 40) {
            const Mover& from = movers[rng.next(24)];
            const Vec3 v(rng.unit() * 200.0f - 100.0f, 600.0f, -30.0f - rng.unit() * 30.0f);
            const int id = add(&missile, "missile", from.at + Vec3(0, 12, 0), 3, 4, true, 0);
            if (id >= 0) weapons.push_back({id, from.at + Vec3(0, 12, 0), v, 0.0f});
        }
        for (Mover& w : weapons) {
            w.at = w.at + w.velocity * dt;
            engine.update(w.id, poseAt(w.at.x, w.at.y, w.at.z), {w.velocity, 603.0f});
        }
        if (!weapons.empty() && (frame % 11 == 0 || weapons.front().at.z < 0)) {
            engine.remove(weapons.front().id);
            model.removed(weapons.front().id);
            weapons.erase(weapons.begin());
        }
        // Now and then a building is taken away and another put up.
        if (frame % 97 == 0) {
            const int victim = static_cast<int>(rng.next(150));
            if (engine.object(victim) && !engine.object(victim)->active) {
                engine.remove(victim);
                model.removed(victim);
                add(&building, "building", Vec3(rng.unit() * 1800.0f, rng.unit() * 1800.0f, 0), 0, 1, false, 0);
            }
        }

        int count = 0;
        const int n = engine.detect(pairs, count, time);
        const std::vector<CollisionPair> want = model.detect(time, pairs.size());
        ASSERT_EQ(n, count);
        ASSERT_EQ(engine.candidates(), model.candidates()) << "frame " << frame;
        ASSERT_EQ(static_cast<size_t>(n), want.size()) << "frame " << frame;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(describe(pairs[static_cast<size_t>(i)]), describe(want[static_cast<size_t>(i)]))
                << "frame " << frame << " pair " << i;
        totalPairs += n;
        if (n == static_cast<int>(pairs.size())) ++crowdedFrames;
    }
    // The scenario reaches the paths it is meant to: contacts most frames, a full buffer some.
    EXPECT_GT(totalPairs, 2000);
    EXPECT_GT(crowdedFrames, 0);
}

}  // namespace
