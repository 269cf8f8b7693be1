/*
 * Captures what is needed to undo a recorded message and undoes it when a track is played
 * backward. InverseRecordMap::offer looks up a prototype by message id, clones it and lets the
 * clone capture the world's state, which must happen before the message is applied. applyBackward
 * later restores through that clone, or applies the message itself when nothing was captured at
 * its position. Some inverses act on the entity directly; others send a changed copy of the
 * message through applyPatched and the applier that the maps share.
 */
#include "multiplayer/InverseRecord.h"

#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/StoresList.h"
#include "MCockpit/WeaponStation.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/EjectionManager.h"
#include "Weapons/MWeapon.h"
#include "camera/CameraManager.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/PlayerAircraftMessage.h"
#include "multiplayer/StatusMessages.h"

namespace {
int applyDirectly(NetMessage& message) { return message.apply(); }
InverseRecordMap::Applier theApplier = &applyDirectly;

// Field places after the 12-bit header and the 32-bit entity.
constexpr int kAfterEntity = NetMessage::kHeaderBits + 32;

// Gives 0 for a message of neither class. The callers check the entity they look up with the
// result before they use it.
uint32_t entityOf(const NetMessage& m) {
    if (const auto* e = dynamic_cast<const NetEntityEventMessage*>(&m)) return e->entityId();
    if (const auto* a = dynamic_cast<const PlayerAircraftMessage*>(&m)) return a->entityId();
    return 0;
}

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Gives an inverse its clone() and an empty capture(). The clone is default constructed, so it
// carries nothing over from the prototype, and T needs a constructor without arguments. A class
// with a setting to pass on, such as FlipBit, must write its own clone().
template <class T>
class Kind : public InverseRecord {
public:
    std::unique_ptr<InverseRecord> clone() const override { return std::make_unique<T>(); }
    void capture(const NetMessage&) override {}
};

// 45 release and 55 threat: the on/off bit turned over.
class FlipBit : public InverseRecord {
public:
    explicit FlipBit(int bit) : _bit(bit) {}
    std::unique_ptr<InverseRecord> clone() const override { return std::make_unique<FlipBit>(_bit); }
    void capture(const NetMessage&) override {}
    void restore(const NetMessage& message) override {
        BitPackBuffer b;
        message.write(b);
        // Bits are counted from the lowest of each byte: with the 12-bit header, bit 44 is bit 4
        // of byte 5. The recorded value is read from the written message, so the opposite value
        // can be patched in without knowing the message's class.
        const uint32_t on = (b.data()[_bit / 8] >> (_bit % 8)) & 1u;
        const BitPatch patch{_bit, 1, on ^ 1u};
        applyPatched(message, &patch, 1);
    }

private:
    int _bit;
};

// 8: the weapon that was fired goes back onto its station and out of the world again.
class UnfireWeapon : public Kind<UnfireWeapon> {
public:
    void restore(const NetMessage& message) override {
        CEntity* e = EntityRegistry::findByPackedId(entityOf(message));
        MWeapon* w = e ? e->asWeapon() : nullptr;
        if (!w) return;
        CEntity* owner = w->launcher();
        // A launcher that is gone or has no cockpit only skips the return of the round; the weapon
        // is still taken out of the world below.
        Sms* sms = owner && owner->cockpit() ? owner->cockpit()->getSms() : nullptr;
        if (sms && e->descriptor()) {
            StoresList& stores = sms->storesList();
            int index = -1;
            // The station is found by the weapon's type, the id in its descriptor, not by a record
            // of the station that fired it.
            stores.findStationOf(e->descriptor()->id, index);
            if (WeaponStation* station = stores.station(index)) station->returnRound();
        }
        w->netDeactivate();
    }
};

// 9: the weapon that exploded flies on.
class RelaunchWeapon : public Kind<RelaunchWeapon> {
public:
    void restore(const NetMessage& message) override {
        CEntity* e = EntityRegistry::findByPackedId(entityOf(message));
        if (MWeapon* w = e ? e->asWeapon() : nullptr) w->netActivate();
    }
};

// 28 and 32: the status as it was before the damage.
class StatusBefore : public Kind<StatusBefore> {
public:
    void capture(const NetMessage& message) override {
        CEntity* e = EntityRegistry::findByPackedId(entityOf(message));
        MStatus* s = e ? e->status() : nullptr;
        // Without a status there is nothing to keep: _valid stays false and restore leaves the
        // entity alone, even if it has a status by then.
        if (!s) return;
        _valid = true;
        _damage = s->damage();
        _life = s->lifeStatus();
        _control = s->controlStatus();
        // Only whether smoke was running is kept, not how much of its time was left.
        _smoke = s->smokeTimer() != 0;
        if (e->motion()) _pose = e->motion()->getLocation(SimTime(simNow()));
    }
    void restore(const NetMessage& message) override {
        CEntity* e = EntityRegistry::findByPackedId(entityOf(message));
        MStatus* s = e ? e->status() : nullptr;
        if (!_valid || !s) return;
        s->restore(_damage, _life, _control, _pose, _smoke);
    }

private:
    bool _valid = false;
    float _damage = 0.0f;
    int _life = 0;
    int _control = 0;
    bool _smoke = false;
    Pose _pose;
};

// 38: the commands that undo the command, with the cockpit's state before it.
class CockpitUndo : public Kind<CockpitUndo> {
public:
    void capture(const NetMessage& message) override {
        const auto* c = dynamic_cast<const CockpitCommandMessage*>(&message);
        if (!c) return;
        // Without a cockpit these values stay 0, and the inverse commands are built from the
        // zeros.
        CockpitBefore before;
        CEntity* e = EntityRegistry::findByPackedId(c->entityId());
        if (MCockpit* cockpit = e ? e->cockpit() : nullptr) {
            before.radarMode = uint32_t(cockpit->radar().currentMode());
            before.lockedTarget = cockpit->getLockedTarget().packed();
            before.station = uint32_t(cockpit->getSms()->storesList().selected());
        }
        // The inverse is worked out here and not in restore, because the radar mode, lock and
        // station it needs are those from before the command acts.
        _count = inverseCockpitCommands(c->command(), c->param1(), before, _commands);
    }
    void restore(const NetMessage& message) override {
        for (int i = 0; i < _count; ++i) {
            // Each inverse command goes out as its own copy of the recorded message, in stored
            // order. With the 12-bit header the command lies at bits 44 to 59 and its two
            // parameters at 60 to 91 and 92 to 123. The entity field is left alone, so the same
            // cockpit is addressed.
            const BitPatch patches[3] = {{kAfterEntity, 16, _commands[i][0]},
                                         {kAfterEntity + 16, 32, _commands[i][1]},
                                         {kAfterEntity + 48, 32, _commands[i][2]}};
            applyPatched(message, patches, 3);
        }
    }

private:
    int _count = 0;
    uint32_t _commands[3][3] = {};
};

// 39: control goes back to the entity the player had.
class ControlBefore : public Kind<ControlBefore> {
public:
    void capture(const NetMessage&) override { _player = packedIdOf(playerEntity); }
    void restore(const NetMessage& message) override {
        // A stored 0 means there is no earlier entity to hand control to, so the message is passed
        // over.
        if (_player == 0) return;
        // Replaces the entity field, the first 32 bits after the header, so that the same kind of
        // message now gives control to the earlier entity.
        const BitPatch patch{NetMessage::kHeaderBits, 32, _player};
        applyPatched(message, &patch, 1);
    }

private:
    uint32_t _player = 0;
};

// 6 and 29: the entity the message showed goes out of sight again.
class HideEntity : public Kind<HideEntity> {
public:
    // Acts only on an entity that still exists and has visual settings; otherwise the step does
    // nothing.
    void restore(const NetMessage& message) override {
        CEntity* e = EntityRegistry::findByPackedId(entityOf(message));
        if (e && e->visualSettings()) e->visualSettings()->hide();
    }
};

// 51: the crew is back aboard, seen from the eject view.
class UndoEjection : public Kind<UndoEjection> {
public:
    static constexpr int kEjectView = 18;
    void restore(const NetMessage& message) override {
        CEntity* e = EntityRegistry::findByPackedId(entityOf(message));
        if (!e || !e->netControl()) return;
        // The camera is switched before the ejection is undone, and a missing camera manager skips
        // only the switch.
        if (theCameraManager) theCameraManager->switchCamera(kEjectView, e, simNow(), 0, 0, false);
        EjectionManager::instance().restoreAfterEjection(e);
    }
};

// 41: the camera as it was.
class CameraBefore : public Kind<CameraBefore> {
public:
    void capture(const NetMessage&) override {
        if (!theCameraManager) return;
        CEntity* first = nullptr;
        CEntity* second = nullptr;
        theCameraManager->getCurrentCamera(_type, first, second);
        _first = packedIdOf(first);
        _second = packedIdOf(second);
        _cockpitView = theCameraManager->isCockpitCameraCurrent() ? 1u : 0u;
    }
    void restore(const NetMessage& message) override {
        // The type stays 0 when there was no camera manager at capture, and then the camera is
        // left as it is.
        if (_type < 1) return;
        constexpr int h = NetMessage::kHeaderBits;
        // The bits between the second entity and the type, h + 64 to h + 95, keep their recorded
        // values. The type has 5 bits, so only values up to 31 survive the patch.
        const BitPatch patches[4] = {{h, 32, _first}, {h + 32, 32, _second}, {h + 96, 5, uint32_t(_type)}, {h + 106, 1, _cockpitView}};
        applyPatched(message, patches, 4);
    }

private:
    int _type = 0;
    uint32_t _first = 0, _second = 0, _cockpitView = 0;
};
}  // namespace

// Writes the message to bits, changes them in place, and reads them into a new message of the same
// id, so the recorded message stays untouched. Returns 0 when the registry cannot create that id
// or the copy cannot be read; otherwise it returns what the applier gives.
int applyPatched(const NetMessage& message, const BitPatch* patches, int count) {
    BitPackBuffer b;
    message.write(b);
    const int bits = b.position();
    uint8_t* d = b.data();
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < patches[i].width; ++k) {
            // The value goes in lowest bit first and may cross bytes: value 5 with width 3 at bit
            // 14 sets bit 6 of byte 1, clears bit 7 and sets bit 0 of byte 2.
            const int at = patches[i].bit + k;
            // A patch that reaches past the end of the message is cut off there, so nothing
            // outside the written bits is changed.
            if (at >= bits) break;
            const uint8_t mask = uint8_t(1u << (at % 8));
            if ((patches[i].value >> k) & 1u)
                d[at / 8] |= mask;
            else
                d[at / 8] &= uint8_t(~mask);
        }
    std::unique_ptr<NetMessage> copy = NetMessageRegistry::create(message.messageId());
    if (!copy) return 0;
    BitPackBuffer r;
    r.loadBytes(d, b.byteLength());
    r.rewind();
    if (!copy->read(r)) return 0;
    // The patched copy must be applied under the same sender as the recorded message.
    copy->setSender(message.sender());
    return InverseRecordMap::applyMessage(*copy);
}

// Fills out from row 0 and returns the rows used. The second parameter is 0 in each row, and p
// matters only for commands 12, 14, 21 and 22.
int inverseCockpitCommands(int c, uint32_t p, const CockpitBefore& before, uint32_t out[3][3]) {
    auto put = [&](int i, uint32_t a, uint32_t b) {
        out[i][0] = a;
        out[i][1] = b;
        out[i][2] = 0;
    };
    switch (c) {
    // These undo themselves: the same command is given once more, with parameter 0.
    case 17: case 36: case 48: case 75: case 111: case 113: case 136: put(0, uint32_t(c), 0); return 1;
    default: break;
    }
    static constexpr int kPairs[][2] = {{38, 39}, {41, 42}, {43, 44}, {50, 51}, {56, 57}, {104, 105}, {106, 107}};
    // The pairs work both ways: 38 is undone by 39, and 39 by 38.
    for (const auto& pair : kPairs) {
        if (c == pair[0]) { put(0, uint32_t(pair[1]), 0); return 1; }
        if (c == pair[1]) { put(0, uint32_t(pair[0]), 0); return 1; }
    }
    int n = 0;
    switch (c) {
    // The toggles with a parameter: the opposite setting, then the radar as it was.
    case 12: case 14: case 21: case 22: put(n++, uint32_t(c), p == 0 ? 1u : 0u); [[fallthrough]];
    case 40: case 47: case 49: case 54:
        // The mode is put back before the lock. Command 12 with p = 0 thus gives three rows: (12,
        // 1), (40, old mode) and (47, old target). Command 40 enters here and gives only the last
        // two.
        put(n++, 40, before.radarMode);
        put(n++, 47, before.lockedTarget);
        return n;
    // Whichever of the three changed the selection, command 81 with the old station brings it
    // back.
    case 65: case 67: case 81: put(0, 81, before.station); return 1;
    // With 0 rows CockpitUndo restores nothing. The recorded command is not applied backward
    // either, since its inverse is still in the map.
    default: return 0;
    }
}

const InverseRecordTable& InverseRecordTable::instance() {
    static const InverseRecordTable table;
    return table;
}

// The index is the message id, and an id left empty here is applied backward as recorded. The
// highest id, 55, is the last that fits, so a higher one needs a larger kIds. Message 54 has its
// on/off bit in the same place as 45, while the bit of 55 lies 32 bits further on.
InverseRecordTable::InverseRecordTable() {
    _prototypes[6] = std::make_unique<HideEntity>();
    _prototypes[8] = std::make_unique<UnfireWeapon>();
    _prototypes[9] = std::make_unique<RelaunchWeapon>();
    _prototypes[28] = std::make_unique<StatusBefore>();
    _prototypes[29] = std::make_unique<HideEntity>();
    _prototypes[32] = std::make_unique<StatusBefore>();
    _prototypes[38] = std::make_unique<CockpitUndo>();
    _prototypes[39] = std::make_unique<ControlBefore>();
    _prototypes[41] = std::make_unique<CameraBefore>();
    _prototypes[45] = std::make_unique<FlipBit>(kAfterEntity);
    _prototypes[51] = std::make_unique<UndoEjection>();
    _prototypes[54] = std::make_unique<FlipBit>(kAfterEntity);
    _prototypes[55] = std::make_unique<FlipBit>(kAfterEntity + 32);
}

const InverseRecord* InverseRecordTable::prototype(int id) const {
    return id >= 0 && id < kIds ? _prototypes[size_t(id)].get() : nullptr;
}

void InverseRecordMap::offer(int64_t position, const NetMessage* message) {
    // Only a position never offered captures: the record last read forward, read again at once
    // (backward, or a pending record decoded a second time), keeps the state before its first
    // application, not the state it left.
    if (!message || (_offered && position <= _highest)) return;
    // _highest starts at 0, so this flag is what lets a first record at position 0 be captured.
    // After positions 0, 40 and 90, going back and offering 40 again changes nothing.
    _offered = true;
    // The mark also moves for messages without an inverse, so it follows what was read and not
    // what was captured.
    _highest = position;
    const InverseRecord* prototype = InverseRecordTable::instance().prototype(message->messageId());
    if (!prototype) return;
    std::unique_ptr<InverseRecord> inverse = prototype->clone();
    // Reads the live world, so offer must come before the message is applied; afterwards it would
    // keep the state the message left.
    inverse->capture(*message);
    _inverses[position] = std::move(inverse);
}

// The inverse stays in the map after use, so the same stretch can be played forward and backward
// repeatedly.
void InverseRecordMap::applyBackward(int64_t position, NetMessage& message) {
    auto it = _inverses.find(position);
    if (it != _inverses.end())
        it->second->restore(message);
    else
        applyMessage(message);
}

// The applier is one for the process, not one per map; null brings back the direct call of
// apply().
void InverseRecordMap::setApplier(Applier applier) { theApplier = applier ? applier : &applyDirectly; }
int InverseRecordMap::applyMessage(NetMessage& message) { return theApplier(message); }

// The mark must go with the inverses: if it stayed, the records of the next track up to the old
// position would never be captured.
void InverseRecordMap::clear() {
    _inverses.clear();
    _highest = 0;
    _offered = false;
}
