#pragma once
// Air refuelling: every controlled aircraft's cockpit owns one component, a tanker's or a
// receiver's. The two sides talk only through refuelling notices posted to the listener
// registry (event 8 addressed to a tanker, 9 to a receiver) and go through the same ten stages:
// 1 asked for a tanker, 2 waiting station, 3 positioning, 4 contact, 5 connected, 6 transfer,
// 7 complete, 8 disconnect, 9 clearing, 10 released to the break-away point.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/Vec3.h"

class CEntity;

// A refuelling notice: the stage, who sends it and to whom, then the receiver (to a tanker)
// or a point (to a receiver).
class RefuelingNotice : public GameEventRecord {
public:
    static constexpr int kToTanker = 8;
    static constexpr int kToReceiver = 9;
    RefuelingNotice(int eventId, int stage, CEntity* sender, CEntity* addressee, CEntity* receiver, const Vec3& point);
    int stage;
    EntityId sender, addressee, receiver;
    Vec3 point;
};

class RefuelingComponent {
public:
    virtual ~RefuelingComponent();
    virtual bool setStageValue(int stage) {
        _stage = stage;
        return true;
    }
    virtual bool requestRefueling() { return true; }
    virtual void init() {}
    virtual void stop() = 0;
    virtual bool changeStage(int stage, const Vec3& point) = 0;
    virtual bool checkStage(int) { return true; }
    virtual void onRefuelingEvent(const RefuelingNotice& notice) = 0;
    // The world position of the tanker's boom tip (the receiver's side); zero otherwise.
    virtual Vec3 contactPoint() const { return Vec3(); }

    void setOwner(CEntity* owner) { _owner = owner; }
    CEntity* owner() const { return _owner; }
    int stage() const { return _stage; }
    int listenerId() const { return _listener; }

    // The notice to the addressee, at once.
    static void post(int eventId, int stage, CEntity* sender, CEntity* addressee, CEntity* receiver, const Vec3& point);

protected:
    // Registers the component for notices of the event id addressed to its owner.
    void listen(int eventId);
    void unlisten();
    double now() const;

    CEntity* _owner = nullptr;
    int _stage = 0;
    int _listener = 0;
};

// A refuelling event of a component: runs its check (or, for the receiver, its periodic
// message) while scheduled.
class RefuelingCheckEvent : public SimEvent {
public:
    enum What { ReceiverCheck, ReceiverMessages, TankerCheck };
    RefuelingCheckEvent(RefuelingComponent* component, What what) : _component(component), _what(what) {}
    int execute() override;
    SimEvent* clone() const override { return new RefuelingCheckEvent(_component, _what); }
    std::string describe() const override;

private:
    RefuelingComponent* _component;
    What _what;
};
