/*
 * Sets up a radio scene from aircraft that hold whatever pose and speed they are given, on ground
 * of one fixed height. RadioWorld adds them to the session, place() writes the same position to
 * the motion model and to the global object index, and flight() ties them to a Formation.
 * Memberships point at formations without owning them, so the world cuts those links before its
 * formations go. Time moves only when a test runs frames, and the phrases gathered by the sounds
 * manager are what a test then counts.
 */
#pragma once
// A running mission over flat ground whose aircraft stand where the test puts them, indexed
// for the proximity walks, with flights the test forms.
#include <memory>
#include <string>
#include <vector>

#include "../life/LifeTestSupport.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MMotion/MotionModel.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/BoundingVolume.h"
#include "kernel/SimObjectIndex.h"
#include "radio/MissionSoundsManager.h"

// Takes over the global terrain interface while it lives and puts the former one back at the end.
// Overlapping instances must therefore end in reverse order of creation, or the global is left on
// a dead object.
class FlatTerrain : public CLTgenAPI {
public:
    FlatTerrain() : _previous(theCLTgenAPI) { theCLTgenAPI = this; }
    ~FlatTerrain() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float) override { return height; }
    float height = 0.0f;

private:
    CLTgenAPI* _previous;
};

// Stands at its pose with a speed; parameter 27 is the on-ground flag.
class PlacedModel : public MotionModel {
public:
    PlacedModel() : MotionModel(30, 1, nullptr) {}
    Pose location(const SimTime&) override { return pose; }
    float absVelocity(const SimTime&) override { return speed; }
    float getParameter(int id, const SimTime&) override { return id == 27 ? onGround : 0.0f; }
    Pose pose;
    float speed = 200.0f;
    float onGround = 0.0f;
};

class PlacedMotion : public MMotion {
public:
    using MMotion::MMotion;
    void install(MotionModel* m) { installPending(m, true); }
};

class RadioAircraft : public CEntity {
public:
    RadioAircraft(const EntityId& id, double now, bool cockpit) {
        _descriptor = new EntityDescriptor(this, id);
        _status = new MStatus(this, MStatus::ALIVE);
        auto* m = new PlacedMotion(this, 3);
        _motion = m;
        model = new PlacedModel;
        m->install(model);
        m->switchMotion(SimTime(now));
        if (cockpit) _cockpit = new MCockpit(this);
    }
    ~RadioAircraft() override {
        // The index holds this object by pointer, so the entry goes before the components do.
        if (theSimObjectIndex) theSimObjectIndex->remove(this);
        deleteComponents();
    }
    PlacedModel* model;
};

struct RadioWorld : LifeSession {
    RadioWorld() {
        // Sends 120 with (1, 0), 126 with (0, 1) and 129 with (0, 0), ahead of any aircraft.
        for (int id : {120, 126, 129}) event(id, id == 120 ? 1 : 0, id == 126 ? 1 : 0);
        player = aircraft(28, 1, "Austin1", Vec3(100000, 100000, 3000), 1);
        player->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
        playerEntity = player;
        playerEntityId = player->descriptor()->id;
        MissionSoundsManager::instance().setActive(true);
        // Comes last so that counts start from zero, whatever the setup above asked for.
        MissionSoundsManager::instance().clearPhrases();
    }
    ~RadioWorld() {
        // This body runs before the flights member is destroyed, while the aircraft live on in the
        // base class.
        for (auto& f : flights)
            for (int s = 0; s < Formation::kSlotCount; ++s)
                if (CEntity* m = f->getMember(s)) m->descriptor()->formation->formation = nullptr;
    }
    RadioAircraft* aircraft(int type, int sequence, const char* name, const Vec3& at, int side, bool cockpit = false) {
        auto a = std::make_unique<RadioAircraft>(EntityId(type, sequence), handler->getSimTime(), cockpit);
        RadioAircraft* e = a.get();
        e->descriptor()->setName(name, int(std::string(name).size()));
        e->descriptor()->side = side;
        entities.push_back(std::move(a));
        place(e, at);
        return e;
    }
    // Seen from the next simulation time on: the motion caches its location per time.
    void place(RadioAircraft* e, const Vec3& at, float yawRadians = 0.0f) {
        e->model->pose = Pose(at, EulerAngles(0.0f, 0.0f, yawRadians));
        SphereRecord r;
        r.radius = 10.0f;
        r.worldCentre = at;
        // Without this update the proximity walks would still find the aircraft at its former
        // place.
        theSimObjectIndex->update(e, r);
    }
    Formation* flight(int number, int callsign, const std::vector<CEntity*>& members) {
        flights.push_back(std::make_unique<Formation>(number, callsign, Formation::callsignName(callsign)));
        Formation* f = flights.back().get();
        // The order of the list gives the slots: members[0] takes slot 0, members[1] slot 1.
        for (size_t i = 0; i < members.size(); ++i) {
            f->setMember(int(i), members[i]->descriptor()->id);
            FormationMembership* m = members[i]->descriptor()->formation;
            m->formation = f;
            m->originalSlot = m->position = int(i);
        }
        return f;
    }
    // Runs frames of 100 ms up to the simulation time.
    void runTo(double seconds) {
        while (handler->getSimTime() < seconds - 1e-6) frame(100);
    }
    int phraseCount(const std::string& name) const {
        int n = 0;
        for (const std::string& p : MissionSoundsManager::instance().phrases()) n += p == name;
        return n;
    }

    FlatTerrain terrain;
    RadioAircraft* player = nullptr;
    // Held by pointer so that a growing vector leaves each Formation at the address its members
    // keep.
    std::vector<std::unique_ptr<Formation>> flights;
};
