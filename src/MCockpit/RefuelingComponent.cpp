/*
 * Carries refuelling notices between cockpit components through the game event handler and runs
 * their scheduled checks. post builds a notice and hands it to the listeners; listen registers a
 * filter, which passes just the notices addressed to the component's owner, and an action, which
 * forwards them to onRefuelingEvent. The owner has to be set before listen is called, because its
 * id is copied into the filter at that moment. Each component holds at most one listener id, where
 * zero means none.
 */
#include "MCockpit/RefuelingComponent.h"

#include "CEntity/CEntity.h"
#include "MCockpit/AircraftRefuelingComponent.h"
#include "MCockpit/MCockpitEvents.h"
#include "MCockpit/TankerRefuelingComponent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimRegistration.h"
#include "kernel/EntityDescriptor.h"

namespace {
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }

// Runs the component's handler for notices that reach it.
class NoticeAction : public RegistrationAction {
public:
    explicit NoticeAction(RefuelingComponent* c) : _c(c) {}
    void run(const GameEventRecord& e) override {
        // The cast drops a record of another type posted under the same event id.
        if (const auto* n = dynamic_cast<const RefuelingNotice*>(&e)) _c->onRefuelingEvent(*n);
    }
    RegistrationAction* clone() const override { return new NoticeAction(_c); }

private:
    RefuelingComponent* _c;
};

// Only notices addressed to the owner.
class AddresseeFilter : public RegistrationFilter {
public:
    explicit AddresseeFilter(const EntityId& id) : _id(id) {}
    bool accept(const GameEventRecord& e) override {
        const auto* n = dynamic_cast<const RefuelingNotice*>(&e);
        // Without the null test, a filter built for a missing owner would accept notices that have
        // no addressee, since both ids would be null.
        return n && !_id.isNull() && n->addressee == _id;
    }
    RegistrationFilter* clone() const override { return new AddresseeFilter(_id); }

private:
    EntityId _id;
};
}  // namespace

RefuelingNotice::RefuelingNotice(int eventId, int stage, CEntity* sender, CEntity* addressee, CEntity* receiver,
                                 const Vec3& point)
    : GameEventRecord(eventId, addressee), stage(stage), sender(idOf(sender)), addressee(idOf(addressee)),
      receiver(idOf(receiver)), point(point) {}

// The registered action holds a raw pointer to this component, so the listener must go before the
// component does.
RefuelingComponent::~RefuelingComponent() { unlisten(); }

double RefuelingComponent::now() const { return cockpitNow(); }

void RefuelingComponent::post(int eventId, int stage, CEntity* sender, CEntity* addressee, CEntity* receiver,
                              const Vec3& point) {
    if (!theSimGameEventHandler || !addressee) return;
    RefuelingNotice notice(eventId, stage, sender, addressee, receiver, point);
    theSimGameEventHandler->notifyListeners(notice);
}

void RefuelingComponent::listen(int eventId) {
    // Listening again replaces the earlier registration, so a component never receives one notice
    // twice.
    unlisten();
    if (!theSimGameEventHandler) return;
    SimRegistration r(eventId);
    r.setAction(new NoticeAction(this));
    r.setFilter(new AddresseeFilter(idOf(_owner)));
    _listener = theSimGameEventHandler->addListener(r);
}

void RefuelingComponent::unlisten() {
    if (_listener && theSimGameEventHandler) theSimGameEventHandler->removeListener(_listener);
    _listener = 0;
}

int RefuelingCheckEvent::execute() {
    switch (_what) {
    // The cast is unchecked: whoever creates the event must pair the two receiver kinds with an
    // AircraftRefuelingComponent.
    case ReceiverCheck: static_cast<AircraftRefuelingComponent*>(_component)->checkRefuelingStage(); break;
    case ReceiverMessages: static_cast<AircraftRefuelingComponent*>(_component)->periodicMessage(); break;
    case TankerCheck: _component->checkStage(_component->stage()); break;
    }
    return 1;
}

std::string RefuelingCheckEvent::describe() const {
    switch (_what) {
    case ReceiverCheck: return "File: MCockpit/AircraftRefuelingComponent Class: CheckRefuelingStage";
    case ReceiverMessages: return "File: MCockpit/AircraftRefuelingComponent Class: RefuelingMessagesEvent";
    default: return "File: MCockpit/TankerRefuelingComponent Class: CheckAircraftPositioning";
    }
}
