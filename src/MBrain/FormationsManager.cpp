/*
 * Keeps a mission's flights in a map by number, with a second index from name to number, and
 * answers which flight an entity belongs to and which flights the player may take. Formations
 * enter through addFormation, which also writes the targets into the membership records of
 * entities that already exist. Those records are the way back from an entity to its formation,
 * used by getFormationOf and by the loss listeners, which stay registered from construction to
 * destruction. Iterators and waypoint edits work on the stored formations themselves, so they need
 * a living manager.
 */
#include "MBrain/FormationsManager.h"

#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/FormationMembership.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SimUnit/SimRegistration.h"
#include "kernel/EntityDescriptor.h"

FormationsManager* theFormationsManager = nullptr;

namespace {
// The listener kinds after which a member no longer flies with its flight.
constexpr int kLossEvents[3] = {0, 21, 29};
constexpr int kStayStage = 2;
constexpr int kLandingStage = 7;

// The names under which a flight keeps its callsign and its controllable mark.
bool isFlightName(const std::string& name) {
    static const char* const kNames[] = {"Austin", "ENEMY", "NoneControllable", "HOTEL", "INDIA", "Buick",
                                         "Corvette", "Dodge", "Ford", "Olds", "Other"};
    // The match is exact and case-sensitive: "Ford" is a flight name, "FORD" is not.
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

// Holds no data of its own. The formation is found from the event's subject through its membership
// record, so one action class serves the three loss kinds and a clone is simply a new object.
class MemberLostAction : public RegistrationAction {
public:
    void run(const GameEventRecord& event) override {
        CEntity* e = event.subject;
        FormationMembership* m = e && e->descriptor() ? e->descriptor()->formation : nullptr;
        if (m && m->formation) m->formation->onMemberLost(e);
    }
    RegistrationAction* clone() const override { return new MemberLostAction; }
};

bool isSwitchableType(int32_t typeCode) {
    // Exact codes, not a range: 140 and 180 pass, 150 does not.
    static const int32_t kTypes[] = {100, 110, 120, 130, 140, 180, 190, 200, 214, 215, 216, 217, 218};
    for (int32_t t : kTypes)
        if (t == typeCode) return true;
    return false;
}

// Keeps its cursor either at the end or on a formation that passes the filter; the constructor and
// next() both restore this through skip(). It holds iterators into the manager's map and must not
// outlive it.
class PlainIterator : public FormationIterator {
public:
    using Map = std::map<int, std::unique_ptr<Formation>>;
    explicit PlainIterator(const Map& map, bool switchable) : _at(map.begin()), _end(map.end()), _switchable(switchable) {
        skip();
    }
    Formation* current() const override { return _at == _end ? nullptr : _at->second.get(); }
    Formation* next() override {
        Formation* f = current();
        if (_at != _end) {
            ++_at;
            skip();
        }
        return f;
    }

private:
    void skip() {
        if (!_switchable) return;
        while (_at != _end && !passes(*_at->second)) ++_at;
    }
    // Tested only as the cursor arrives, and looser than isSwitchable: survivors, activity,
    // aircraft type and refuelling are not asked, so a flight listed here can still be refused
    // there.
    static bool passes(const Formation& f) {
        CEntity* leader = f.getMember(0);
        return f.isControllable() && leader && FormationsManager::isOnPlayerSide(leader);
    }
    Map::const_iterator _at, _end;
    bool _switchable;
};
}  // namespace

// Both helpers receive a pointer to a manager still under construction; the two maps are declared
// before them and so already exist.
FormationsManager::FormationsManager() : _switcher(this), _editHandler(this) {
    for (int i = 0; i < 3; ++i) {
        SimRegistration r(kLossEvents[i]);
        r.group = "Formations";
        r.name = "Member lost";
        r.setAction(new MemberLostAction);
        _listeners[i] = SimListenerRegistry::instance().addListener(r);
    }
}

// The body runs before the fields are destroyed, so the listeners are gone before the formations
// are freed. An id below zero means nothing was registered.
FormationsManager::~FormationsManager() {
    for (int& id : _listeners) {
        if (id >= 0) SimListenerRegistry::instance().removeListener(id);
        id = -1;
    }
}

// The other two overloads fill a descriptor and end up here, so the rules for names, slots and
// targets live in one place.
Formation* FormationsManager::addFormation(const FormationDescriptor& d) {
    int callsign = d.callsign;
    uint8_t controllable = d.controllable;
    // An unlisted name with callsign 3 and controllable 1 becomes callsign 8 and 0. An unlisted
    // name that already has the default callsign skips this branch and keeps its controllable
    // value.
    if (!isFlightName(d.name) && callsign != Formation::kDefaultCallsign) {
        callsign = Formation::kDefaultCallsign;
        controllable = 0;
    }
    auto f = std::make_unique<Formation>();
    f->setActive();
    const size_t n = d.members.size() < size_t(Formation::kSlotCount) ? d.members.size() : size_t(Formation::kSlotCount);
    for (size_t i = 0; i < n; ++i) {
        // Target lists may be shorter than the member list: with four members and two first
        // targets, slots 2 and 3 get null ids.
        const EntityId first = i < d.firstTargets.size() ? d.firstTargets[i] : nullEntityId;
        const EntityId second = i < d.secondTargets.size() ? d.secondTargets[i] : nullEntityId;
        f->setMember(int(i), d.members[i]);
        f->setTargets(int(i), first, second);
        CEntity* e = d.members[i].isNull() ? nullptr : EntityRegistry::findById(d.members[i]);
        // The slot already holds the id, so an entity that does not exist yet only misses the copy
        // into its own record.
        if (!e || !e->descriptor() || !e->descriptor()->formation) continue;
        FormationMembership* m = e->descriptor()->formation;
        // The brain takes its primary target from this record in initBrain, not from the
        // formation.
        m->firstTarget = first;
        m->secondTarget = second;
        // The leader and its first wingman know their flight at once; the loader binds the rest.
        if (i < 2) m->formation = f.get();
    }
    f->setName(d.name);
    f->setCallsign(callsign);
    f->setNumber(d.number);
    f->setControllable(controllable);
    f->setPathColourByCallsign(d.pathColour);
    // Taken before the move, which leaves f empty.
    Formation* raw = f.get();
    // If the number is occupied, the old formation is freed by this assignment, so pointers to it
    // must not be used afterwards.
    _formations[d.number] = std::move(f);
    _nameIndex[d.name] = d.number;
    return raw;
}

Formation* FormationsManager::addFormation(int number, int callsign, const std::string& name) {
    FormationDescriptor d;
    d.number = number;
    d.callsign = callsign;
    d.name = name;
    return addFormation(d);
}

Formation* FormationsManager::addFormation(int number, int callsign, const std::string& name,
                                           const std::vector<EntityId>& members, const std::vector<EntityId>& firstTargets,
                                           const std::vector<EntityId>& secondTargets, bool callsignFlag, int32_t colour,
                                           uint8_t controllable) {
    FormationDescriptor d;
    d.number = number;
    d.callsign = callsign;
    d.name = name;
    d.members = members;
    d.firstTargets = firstTargets;
    d.secondTargets = secondTargets;
    d.controllable = controllable;
    d.pathColour = colour;
    Formation* f = addFormation(d);
    // The descriptor has no field for this flag, so it is set on the finished formation.
    f->setCallsignFlag(callsignFlag);
    return f;
}

void FormationsManager::addWaypoint(int number, float x, float y, float z, double time, int stage, const char* name,
                                    int index) {
    if (Formation* f = getFormation(number)) f->addWaypoint(x, y, z, time, stage, name, index);
}

void FormationsManager::setWaypointPosition(int number, int index, float x, float y) {
    if (Formation* f = getFormation(number)) f->setWaypointPosition(index, x, y);
}

FormationWaypoint FormationsManager::getWaypoint(int number, int index) const {
    const Formation* f = getFormation(number);
    return f ? f->getWaypoint(index) : FormationWaypoint{};
}

int FormationsManager::getWaypointCount(int number) const {
    const Formation* f = getFormation(number);
    return f ? f->getWaypointCount() : 0;
}

bool FormationsManager::hasFormation(int number) const { return _formations.count(number) != 0; }

Formation* FormationsManager::getFormation(int number) const {
    auto it = _formations.find(number);
    return it == _formations.end() ? nullptr : it->second.get();
}

// Reads the entity's own record instead of searching the map, so a member in slot 2 or higher
// yields null until its record has been bound.
Formation* FormationsManager::getFormationOf(const CEntity* entity) const {
    if (!entity || !entity->descriptor() || !entity->descriptor()->formation) return nullptr;
    return entity->descriptor()->formation->formation;
}

CEntity* FormationsManager::getMemberOf(const CEntity* entity, int index) const {
    const Formation* f = getFormationOf(entity);
    return f ? f->getMember(index) : nullptr;
}

CEntity* FormationsManager::getFirstMember(int number) const {
    const Formation* f = getFormation(number);
    return f ? f->getMember(0) : nullptr;
}

int FormationsManager::findFormationNumber(const std::string& name) const {
    auto it = _nameIndex.find(name);
    return it == _nameIndex.end() ? -1 : it->second;
}

int FormationsManager::findNumberByCallsign(int kind) const {
    // The map runs in ascending number, which makes the first match the lowest.
    for (const auto& [number, f] : _formations)
        if (f->getCallsign() == kind) return number;
    return -1;
}

// The side comes from the player's entity if there is one, then from the local player's side in
// multiplayer, and otherwise counts as 1.
bool FormationsManager::isOnPlayerSide(const CEntity* entity) {
    if (!entity || !entity->descriptor()) return false;
    const int32_t side = entity->descriptor()->side;
    CEntity* player = playerEntityId.isNull() ? nullptr : EntityRegistry::findById(playerEntityId);
    if (player && player->descriptor()) return side == player->descriptor()->side;
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (mp && isMultiplayer()) {
        const int p = mp->getPlayerSide(mp->localPlayer());
        // A local player side of 0 accepts every entity; side 3 passes in no other way here.
        return (side == 1 && p == 1) || (side == 2 && p == 2) || p == 0;
    }
    return side == 1;
}

bool FormationsManager::isSwitchable(int number) const {
    const Formation* f = getFormation(number);
    if (!f || f->countAlive() < 1) return false;
    CEntity* leader = f->getMember(0);
    // isOnPlayerSide has already refused a leader without a descriptor, so the type code can be
    // read only after it.
    if (!leader || !isOnPlayerSide(leader) || !isSwitchableType(leader->descriptor()->getTypeCode())) return false;
    if (!f->isActive()) return false;
    return leader->cockpit() && !leader->cockpit()->refuelingActive();
}

std::unique_ptr<FormationIterator> FormationsManager::getIterator() const {
    return std::make_unique<PlainIterator>(_formations, false);
}

std::unique_ptr<FormationIterator> FormationsManager::getSwitchableIterator() const {
    return std::make_unique<PlainIterator>(_formations, true);
}

// On entry count is the room in names, on return the number found: room for 2 and five flights
// writes two names and returns 5. With null names it only counts.
void FormationsManager::collectSwitchableNames(std::string* names, int& count) const {
    int k = 0;
    auto it = getSwitchableIterator();
    while (Formation* f = it->next()) {
        if (names && k < count) names[k] = f->getName();
        ++k;
    }
    count = k;
}

bool FormationEditHandler::applyFormationEdit(int number, int index, const char* name, float speed, float x, float y,
                                              float z) {
    Formation* f = _manager ? _manager->getFormation(number) : nullptr;
    // The range is checked first because getWaypoint answers a bad index with waypoint 0, whose
    // data would then be written to the wrong place.
    if (!f || index < 0 || index >= f->getWaypointCount()) return false;
    FormationWaypoint w = f->getWaypoint(index);
    if (w.stage == kStayStage || w.stage == kLandingStage) return false;
    if (name) {
        // Long names keep their first 9 characters, as the loaded ones.
        size_t n = std::strlen(name);
        if (n > 10) n = 9;
        // Clears the tail of a longer old name; "CAP" over "TANKER" would otherwise read "CAPKER".
        std::memset(w.name, 0, sizeof w.name);
        std::memcpy(w.name, name, n);
    }
    if (speed >= 0.0f) w.speed = speed;  // an edit without a speed (the host's message) keeps it
    w.x = x;
    w.y = y;
    w.z = z;
    // w is a copy, so the edit must be stored before the times are recomputed from the path.
    f->setWaypoint(index, w);
    f->recomputeTimes();
    return true;
}
