#pragma once
// A player's aircraft in a world of indexed aircraft over flat ground with an optional ridge:
// the radar, seeker and designation tests place their targets here.
#include <vector>

#include "CockpitTestSupport.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/BoundingVolume.h"
#include "kernel/SimObjectIndex.h"

// Flat ground at a height; a ridge along a northing hides what lies beyond it.
class RidgeTerrain : public CLTgenAPI {
public:
    RidgeTerrain() : _previous(theCLTgenAPI) { theCLTgenAPI = this; }
    ~RidgeTerrain() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float) override { return height; }
    bool intersectTerrain(float, float y0, float, float, float y1, float, float*, float*, float*) override {
        return !(ridge && (y0 < ridgeY) != (y1 < ridgeY));
    }
    float height = 0.0f;
    bool ridge = false;
    float ridgeY = 0.0f;

private:
    CLTgenAPI* _previous;
};

// A player's aircraft flying north at 3000 m, with targets put where the index walk finds them.
struct RadarWorld {
    explicit RadarWorld(int typeCode = 100) {
        RadarMode::resetSweep();
        own = s.add(typeCode, true);
        place(own, Vec3(110000, 116000, 3000));
    }
    ~RadarWorld() {
        for (CEntity* e : indexed) theSimObjectIndex->remove(e);
    }
    void place(CockpitAircraft* a, const Vec3& at, const Vec3& velocity = Vec3()) {
        a->place(at, velocity);
        SphereRecord r;
        r.radius = 10.0f;
        r.worldCentre = at;
        theSimObjectIndex->update(a, r);
        indexed.push_back(a);
    }
    // An aircraft (with a cockpit) of the other side, at a distance north and a height.
    CockpitAircraft* enemy(float north, float height = 3000.0f, int rcs = 0, float east = 0.0f) {
        CockpitAircraft* a = s.add(180, false);
        a->descriptor()->side = 2;
        a->descriptor()->kind = rcs;
        place(a, Vec3(110000 + east, 116000 + north, height));
        return a;
    }
    Radar& radar() { return own->cp().radar(); }
    // Turns the radar on in the air-to-air search mode the aircraft starts with.
    void turnOn() {
        s.advance(0.02);
        radar().toggleMasterMode();
    }
    uint32_t id(CEntity* e) const { return e->descriptor()->id.packed(); }

    RidgeTerrain terrain;
    CockpitSession s;
    CockpitAircraft* own = nullptr;
    std::vector<CEntity*> indexed;
};
