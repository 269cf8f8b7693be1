/*
 * Keeps a rule's actions in a singly linked list, runs them in order and sends out the message
 * attached to each, at once or through a timer event. The list owns its links and a link owns its
 * action, so destroying the list frees all that was appended.
 */
#include "MBrain/BrainActionList.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/BAction.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrainTimers.h"
#include "MBrain/EntityNetControl.h"
#include "SimUnit/NetMessage.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/MultiplayerSession.h"
#include "multiplayer/NetEntityEventMessage.h"

namespace {
void deliverMessage(CEntity* entity, int32_t messageId) {
    if (isMultiplayer()) {
        // In a session the flight's leader speaks it, on the machine that controls the leader.
        const Formation* f = theFormationsManager ? theFormationsManager->getFormationOf(entity) : nullptr;
        // Member 0 is the leader. Without a formation there is no leader, and in a session the
        // message is then dropped.
        CEntity* leader = f ? f->getMember(0) : nullptr;
        if (!leader) return;
        EntityNetControl* net = leader->netControl();
        // A leader without net control counts as local, so its message plays on this machine.
        if (net && !net->isLocal()) {
            if (netMessageRouterReady() && leader->descriptor())
                sendNetMessage(new NetEntityEventMessage(NetEntityEventMessage::kPlayMessage, uint32_t(messageId),
                                                         leader->descriptor()->id.packed(), net->controller()));
            return;
        }
    }
    if (missionContext()) missionContext()->playMissionMessage(messageId, 1);
}
}  // namespace

BrainActionLink::~BrainActionLink() { delete action; }

BrainActionList::~BrainActionList() {
    for (BrainActionLink* l = _first; l;) {
        // Read before the delete, which frees the link that holds the pointer.
        BrainActionLink* next = l->next;
        delete l;
        l = next;
    }
}

void BrainActionList::append(BrainActionLink* link) {
    if (!link) return;
    // Cuts off whatever followed the link, so links must be appended one at a time, not as a
    // chain.
    link->next = nullptr;
    if (_last) _last->next = link;
    else _first = link;
    _last = link;
}

int BrainActionList::count() const {
    int n = 0;
    for (BrainActionLink* l = _first; l; l = l->next) ++n;
    return n;
}

void BrainActionList::run(CEntity* entity) {
    for (BrainActionLink* l = _first; l; l = l->next) {
        if (l->action) l->action->execute(entity);
        if (l->messageId == 0 || l->messageId == -1) continue;
        // A delay that is no time forward (negative, not a number) delivers at once.
        if (l->delay > 0.0 && std::isfinite(l->delay)) {
            // With no event handler a delayed message is dropped, not delivered early.
            if (!theSimGameEventHandler) continue;
            // The timer carries only the message id, not the entity. At time 100 a delay of 2.5
            // falls due at 102.5; if scheduling is refused, the timer still belongs to this
            // function and is freed here.
            auto* timer = new ActionTimer(l->messageId);
            if (!theSimGameEventHandler->scheduleEvent(timer, theSimGameEventHandler->getSimTime() + l->delay, 0.0))
                delete timer;
            continue;
        }
        deliverMessage(entity, l->messageId);
    }
}
