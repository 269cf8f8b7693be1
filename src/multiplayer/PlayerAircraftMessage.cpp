/*
 * Packs an aircraft's owner, type name, identity, pose and three motion values into integer codes,
 * and acts on such a report when it arrives. The fill methods encode at once, so the members hold
 * wire codes, and pose() turns them back into floats. On arrival, read fills the same members, and
 * apply either shows an aircraft that already exists or checks the report and asks the multiplayer
 * manager to create it.
 */
#include "multiplayer/PlayerAircraftMessage.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetFieldCodes.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/StatusMessages.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/log_limited.h"

namespace {
// The two constants are reciprocals and must change together. A code of 2000 decodes to about
// 88.38, and 88.38 times the scale gives about 2000 again.
constexpr float kAngleScale = 22.628452f;
constexpr float kAngleUnscale = 0.04419215f;
}

void PlayerAircraftMessage::set(int owner, std::string_view name, uint32_t entity) {
    _kind = kAircraftKind;
    // Only the low 16 bits are kept, the width the owner has in write.
    _owner = uint32_t(owner) & 0xFFFFu;
    _name.set(name, kMaxChars);
    _entityId = entity;
}

void PlayerAircraftMessage::fillFromEvent(const GameEventRecord& event) { fillFromAircraft(event.subject, driverOf(event.subject)); }

// A null aircraft gives an empty name, and one without motion a default pose and zero motion
// values, so the message can still be written.
void PlayerAircraftMessage::fillFromAircraft(CEntity* e, int owner) {
    const EntityDescriptor* d = e ? e->descriptor() : nullptr;
    set(owner, d && d->name() ? d->name() : "", packedIdOf(e));
    const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
    MMotion* motion = e ? e->motion() : nullptr;
    const Pose pose = motion ? motion->getLocation(SimTime(t)) : Pose();
    const float p[3] = {pose.position.x, pose.position.y, pose.position.z};
    // Index order is pitch, roll, yaw; pose() relies on the same order.
    const float a[3] = {pose.angles.pitch.value(), pose.angles.roll.value(), pose.angles.yaw.value()};
    static constexpr int kValues[3] = {26, 25, 23};
    for (int i = 0; i < 3; ++i) {
        _position[i] = NetFieldCodes::encodePosition(p[i]);
        _angles[i] = NetFieldCodes::truncateInto((long double)a[i] * kAngleScale, 15);
        _values[i] = motion ? NetFieldCodes::truncateInto(motion->getParameter(kValues[i], SimTime(t)), 16) : 0;
    }
}

Pose PlayerAircraftMessage::pose() const {
    Pose p;
    p.position.x = NetFieldCodes::decodePosition(_position[0]);
    p.position.y = NetFieldCodes::decodePosition(_position[1]);
    p.position.z = NetFieldCodes::decodePosition(_position[2]);
    const float a[3] = {NetFieldCodes::signExtend(_angles[0], 15) * kAngleUnscale,
                        NetFieldCodes::signExtend(_angles[1], 15) * kAngleUnscale,
                        NetFieldCodes::signExtend(_angles[2], 15) * kAngleUnscale};
    p.angles = EulerAngles(Angle(a[0]), Angle(a[1]), Angle(a[2]));
    return p;
}

// Field order and widths must match read exactly. With the longest name the message takes 251 + 8
// * 95 = 1011 bits, within the limit of 1024.
void PlayerAircraftMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_kind).writeInt16(_owner);
    _name.write(buffer);
    buffer.writeInt32(_entityId);
    for (uint32_t v : _position) buffer.writeInt22(v);
    for (uint32_t v : _angles) buffer.writeInt15(v);
    for (uint32_t v : _values) buffer.writeInt16(v);
}

bool PlayerAircraftMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_kind).readInt16(_owner);
    if (!_name.read(buffer, kMaxChars)) return false;
    buffer.readInt32(_entityId);
    for (uint32_t& v : _position) buffer.readInt22(v);
    for (uint32_t& v : _angles) buffer.readInt15(v);
    for (uint32_t& v : _values) buffer.readInt16(v);
    // One test at the end covers the integer reads, so the fields count only when this returns
    // true.
    return !buffer.isBad();
}

int PlayerAircraftMessage::apply() {
    MultiplayerGameManager* mp = theMultiplayerGameManager;
    const int from = sender();
    // Sender 0 counts as the host as well as the host's player number.
    const bool host = from == 0 || from == MultiplayerGameManager::kHostPlayer;
    if (CEntity* e = _entityId ? EntityRegistry::findByPackedId(_entityId) : nullptr) {
        // For an aircraft that exists, only the host's report has an effect, and just the visual
        // effect is shown; its pose is not touched.
        if (!host || !e->visualSettings()) return 0;
        e->visualSettings()->show();
        return 1;
    }
    if (!mp) return 0;
    // A player reports only the aircraft type he chose for his own seat.
    if (!host) {
        const auto& seats = mp->seats();
        auto it = seats.find(from);
        // The sender must name himself as owner, hold a seat, and report the aircraft name
        // recorded for that seat.
        if (int(_owner) != from || it == seats.end() || it->second.name != _name.c_str()) {
            plat::log::warningLimited("aircraft seat", "game message 6 from player %d refused: not his seat's aircraft", from);
            return 0;
        }
    }
    // This applies to the host's reports too: with a mission loaded, the name must be one of its
    // base objects before anything is created.
    if (theMissionLoader && !theMissionLoader->baseObjects().count(_name.c_str())) {
        plat::log::warningLimited("aircraft type", "game message 6 from player %d refused: \"%s\" is no base object of the mission",
                                  from, _name.c_str());
        return 0;
    }
    mp->createRemoteAircraft(*this);
    return 1;
}
