#pragma once
// A started session on the virtual clock, and entities assembled from their components the way
// the entity kinds assemble them.
#include <cstdint>
#include <memory>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/ControlledAircraft.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/time.h"

// An entity with a descriptor (registered under the id), a status, a motion and, for aircraft,
// a cockpit.
class TestEntity : public CEntity {
public:
    TestEntity(const EntityId& id, int lifeKind, bool withCockpit) {
        _descriptor = new EntityDescriptor(this, id);
        _status = new MStatus(this, lifeKind);
        _motion = new MMotion(this, 3);
        if (withCockpit) _cockpit = new MCockpit(this);
    }
    ~TestEntity() override { deleteComponents(); }
    const EntityId& id() const { return _descriptor->id; }
};

inline const EntityId& idOf(const CEntity* e) { return e->descriptor()->id; }

struct LifeSession {
    LifeSession() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
    }
    ~LifeSession() {
        playerEntity = nullptr;
        playerCockpit = nullptr;
        playerEntityId = nullEntityId;
        entities.clear();
        delete session;
        plat::time::useVirtualClock(false);
    }
    LifeSession(const LifeSession&) = delete;
    LifeSession& operator=(const LifeSession&) = delete;

    // Aircraft of type 28 are the real kind; other types carry a descriptor, status and motion.
    CEntity* add(int objectType, int sequence, int lifeKind = MStatus::ALIVE, bool cockpit = false) {
        if (objectType == 28) {
            entities.push_back(std::make_unique<ControlledAircraft>(EntityId(objectType, sequence)));
            entities.back()->status()->setLifeStatus(lifeKind);
        } else {
            entities.push_back(std::make_unique<TestEntity>(EntityId(objectType, sequence), lifeKind, cockpit));
        }
        return entities.back().get();
    }
    CEntity* addId(const EntityId& id, int lifeKind = MStatus::ALIVE) {
        entities.push_back(std::make_unique<TestEntity>(id, lifeKind, false));
        return entities.back().get();
    }
    // A player-controlled aircraft of the player.
    CEntity* addPlayer(int sequence = 1) {
        CEntity* e = add(28, sequence, MStatus::ALIVE, true);
        e->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
        return e;
    }
    int event(int id, intptr_t w0 = 0, intptr_t w1 = 0) {
        GameEventPayload p;
        p.word0 = w0;
        p.word1 = w1;
        return handler->handleGameEvent(id, &p);
    }
    void frame(uint32_t ms) {
        plat::time::advanceVirtualMs(ms);
        handler->stepFrame();
    }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    std::vector<std::unique_ptr<CEntity>> entities;
};
