/*
 * Moves the player between aircraft, points the camera at entities and fills the records for the
 * aircraft lists and the map. A switch runs in two steps: selectTarget() leaves the chosen
 * entity's id in _target, then switchToEntity() acts on it, falling back to the player's own
 * entity when it is null. In multiplayer, control passes through MultiplayerPlayers instead of
 * being set here. The lists share fillInfo(), which takes its table texts from a cache that
 * switchToEntity() empties, and loadIcons() supplies the icons for recent events on the map.
 */
#include "MBrain/PlayerSwitcher.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/MissionRecording.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "tables/TablesManager.h"

namespace {
constexpr int kCameraOtherFlight = 3;
constexpr int kCameraCockpit = 6;
constexpr int kCameraLookAt = 13;
constexpr int kLookAtViewName = 23;
constexpr int kShellViewChanged = 7;
constexpr int kMissionStartEvent = GameEvent::MissionStart;
constexpr int kResumeEvent = GameEvent::ResumeSimulation;
constexpr int kStartMarker = 0;
constexpr const char* kRecordingFile = "resource\\recorder\\lastMission.rec";
constexpr double kRecentEventSeconds = 3.0;
constexpr int kRadarSam = 8;

double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
// Accepts null, so callers can pass the result of a lookup straight in.
bool alive(const CEntity* e) { return e && Formation::isAliveAndControlled(e); }
bool inGame() { return isMultiplayer(); }

void post(int id) {
    if (!theSimGameEventHandler) return;
    GameEventPayload p;
    p.word0 = 0;
    p.word1 = 1;
    theSimGameEventHandler->postGameEvent(id, &p);
}

void notifyShell() { SimGlobals::instance().shellNotifier().notify(kShellViewChanged, nullptr); }

// The camera manager itself remembers whether it was reset, so both switching and viewing can call
// this freely.
void resetCameraOnce() {
    if (theCameraManager && !theCameraManager->hasBeenReset()) theCameraManager->reset();
}

// One column of the one record of a table whose column equals the value; empty unless exactly
// one record matches.
std::string lookUp(const char* table, const char* keyColumn, const std::string& key, const char* column) {
    TablesManager* t = missionContext() ? missionContext()->tables() : nullptr;
    std::string out;
    if (!t || key.empty()) return out;
    const int32_t h = t->findRecordStringInTable(table, keyColumn, key);
    // No handle was opened here, so there is nothing to close; past this line every path must
    // reach closeHandle().
    if (h <= 0) return out;
    if (t->recordCount(h) == 1 && !t->getStringByName(h, column, 0, out)) out.clear();
    t->closeHandle(h);
    return out;
}

// A filter for listSwitchableAircraft() alone; selectTarget() does not ask for the type.
bool controlledAircraftType(int code) {
    switch (code) {
    case 100: case 110: case 120: case 130: case 140: case 180: case 190: case 200: case 214: case 215: case 216:
    case 217: case 218:
        return true;
    default:
        return false;
    }
}
}  // namespace

PlayerSwitcher::PlayerSwitcher(FormationsManager* manager) : _manager(manager) {}

// The names are the formation names that handleSwitchCommand() searches for. An unknown kind gives
// null, which that method takes as nothing to do.
const char* PlayerSwitcher::switchName(int kind) {
    switch (kind) {
    case 1: return "Austin";
    case 2: return "Buick";
    case 3: return "Corvette";
    case 4: return "Dodge";
    default: return nullptr;
    }
}

// Looks the entity up on each call, since only its id is kept between calls.
CEntity* PlayerSwitcher::target() const { return _target.isNull() ? nullptr : EntityRegistry::findById(_target); }

void PlayerSwitcher::show(const char* text) const {
    if (playerCockpit) playerCockpit->displayTextMessage(text, 1, 0, 0);
}

// Not a pure query: with nothing selected it selects the player's own entity, and on success it
// also makes the target's formation the one selected for loadouts. formationName is written only
// on success, but reportedSlot may already be set when the result is false.
bool PlayerSwitcher::queryTarget(std::string& formationName, int& reportedSlot) {
    if (!inGame() && !playerEntity) return false;
    if (_target.isNull() && playerEntity && playerEntity->descriptor()) {
        _target = playerEntity->descriptor()->id;
        _selfSelected = 1;
    }
    CEntity* t = target();
    if (!t || !alive(t)) return false;
    const FormationMembership* m = t->descriptor()->formation;
    if (m) reportedSlot = m->reportedSlot;
    Formation* f = _manager->getFormationOf(t);
    if (!f) return false;
    if (missionContext()) missionContext()->selectLoadoutFormation(f->getNumber());
    formationName = f->getName();
    return true;
}

// True only while the selection is the player's own entity by default, marked by _selfSelected,
// and its formation has a non-zero callsign the manager knows.
bool PlayerSwitcher::isOwnAircraftSelectable() const {
    CEntity* t = target();
    if (!t || !_selfSelected) return false;
    Formation* f = _manager->getFormationOf(t);
    if (!f || f->getCallsign() == 0) return false;
    // Quick missions (a generator seed) are not modelled here: an ordinary mission's seed is 0.
    if (!_manager->hasFormation(f->getCallsign())) return false;
    if (!inGame()) return true;
    const FormationMembership* m = t->descriptor()->formation;
    // In multiplayer only the member that began in slot 0, or the host, may select.
    return (m && m->originalSlot == 0) || isMultiplayerHost();
}

// Tries the slots in order and returns the first one that can be taken, or -1. _target is
// rewritten for each member tried, so a caller must check the result before relying on it.
int PlayerSwitcher::selectTarget(int number, int request) {
    if (!_manager->isSwitchable(number)) return -1;
    Formation* f = _manager->getFormation(number);
    if (!f) return -1;
    int chosen = -1;
    for (int slot = 0; slot < Formation::kSlotCount && chosen < 0; ++slot) {
        CEntity* e = f->getMember(slot);
        // An empty slot ends the search instead of being skipped, and clears the selection.
        if (!e || !e->descriptor()) {
            _target = nullEntityId;
            return -1;
        }
        _target = e->descriptor()->id;
        if (!alive(e)) continue;
        // Formation and slot travel as one number: formation 3, slot 2 is sent as 3 * 15 + 2 = 47.
        // Outside multiplayer no request is made, and a refused request moves on to the next slot.
        if (!inGame() || (multiplayerPlayers() && multiplayerPlayers()->requestSwitch(number * 15 + slot, request)))
            chosen = slot;
    }
    if (chosen < 0) return -1;
    if (missionContext()) missionContext()->selectLoadoutFormation(number);
    return chosen;
}

// The checks come first, so a false result leaves control, camera and recording as they were. A
// selected target must be alive; it is not replaced by the player's entity when it is dead.
bool PlayerSwitcher::switchToEntity() {
    if (inGame() && (!multiplayerPlayers() || !multiplayerPlayers()->isLocalPlayerRegistered())) return false;
    CEntity* t = target();
    if (!_target.isNull() && !alive(t)) return false;
    if (_target.isNull() && !alive(playerEntity)) return false;
    if (_target.isNull()) {
        t = playerEntity;
        _target = t->descriptor()->id;
        _selfSelected = 1;
    } else if (playerEntity && playerEntity->status() && playerEntity->descriptor() &&
               playerEntity->status()->controlStatus() == MStatus::PLAYER_CONTROLLED && playerEntity->descriptor()->id != _target) {
        // The aircraft being left goes back to its brain before the new one is taken. This is
        // skipped when the target is the aircraft already flown.
        playerEntity->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    resetCameraOnce();
    int camera = kCameraCockpit;
    Formation* mine = playerEntity ? _manager->getFormationOf(playerEntity) : nullptr;
    Formation* theirs = _manager->getFormationOf(t);
    // The other-flight camera is for a target in a different formation that was picked on purpose;
    // all else gets the cockpit. Either way _selfSelected is 0 afterwards.
    if (playerEntity && mine && theirs && mine != theirs && !_selfSelected)
        camera = kCameraOtherFlight;
    else
        _selfSelected = 0;
    // Read once, before any event is posted, so the later tests all see the same state. Without a
    // handler the simulation counts as running and nothing is started.
    const int state = theSimGameEventHandler ? theSimGameEventHandler->runState() : SimGameEventHandler::Running;
    // Must come before the start events, because it also puts the planned loadouts onto the
    // aircraft.
    if (state != SimGameEventHandler::Running) restartRecording();
    if (inGame() && state != SimGameEventHandler::Running) {
        // Before a multiplayer mission runs, the player only reports ready; control and camera are
        // not touched here.
        if (MultiplayerPlayers* mp = multiplayerPlayers()) mp->requestReady();
    } else {
        // A stopped mission gets the start event and then the resume event, a paused one only the
        // resume event, and a running one neither.
        if (state == SimGameEventHandler::Stopped) post(kMissionStartEvent);
        if (state == SimGameEventHandler::Stopped || state == SimGameEventHandler::Paused) post(kResumeEvent);
        notifyShell();
        if (inGame()) {
            if (MultiplayerPlayers* mp = multiplayerPlayers()) mp->setEntityControl(t, MStatus::PLAYER_CONTROLLED);
            if (theCameraManager) theCameraManager->switchCamera(kCameraCockpit, playerEntity, now(), 0, 0, false);
        } else if (t->status()) {
            t->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
        }
    }
    // Outside multiplayer the camera moves whatever the run state was.
    if (!inGame() && theCameraManager) theCameraManager->switchCamera(camera, t, now(), 0, 0, true);
    // Table texts are read afresh the next time a record is filled.
    _infoCache.clear();
    return true;
}

// Moves the camera only: _target and the control of the aircraft stay as they are. Returns false
// only when the id finds no entity.
bool PlayerSwitcher::viewEntity(uint32_t packedId) {
    CEntity* e = EntityRegistry::findByPackedId(packedId);
    if (!e) return false;
    resetCameraOnce();
    if (theCameraManager) {
        theCameraManager->switchCamera(kCameraLookAt, e, now(), 0, 0, true);
        theCameraManager->setViewName(kLookAtViewName, 0);
    }
    notifyShell();
    return true;
}

void PlayerSwitcher::restartRecording() {
    MissionRecording* recorder = theSimGameEventHandler ? theSimGameEventHandler->missionRecording() : nullptr;
    // A single mission's recording began with the mission: starting it again would empty the
    // file of the mission's first records, so that its replay would lack them.
    const bool recording = recorder && recorder->isRecording();
    // In multiplayer the recording is started again even if one is already running. The marker is
    // written after the start so that it belongs to the new recording.
    if (recorder && (inGame() || !recording)) {
        recorder->startRecording(kRecordingFile);
        recorder->writeMarker(kStartMarker);
    }
    // The loadouts planned on the loadout screen go onto the aircraft before they fly; in a
    // session the game manager applies them when every player is ready. Unplanned flights keep
    // the stores they were loaded with, untouched.
    if (!inGame() && missionContext()) missionContext()->applyPlannedLoadouts();
}

void PlayerSwitcher::handleSwitchCommand(int kind) {
    // Only a player who is flying an aircraft can switch; otherwise the command is dropped without
    // a message.
    if (!playerEntity || !playerEntity->status() || playerEntity->status()->controlStatus() != MStatus::PLAYER_CONTROLLED)
        return;
    const char* name = switchName(kind);
    if (!name) return;
    const int number = _manager->findFormationNumber(name);
    Formation* own = _manager->getFormationOf(playerEntity);
    const int ownNumber = own ? own->getNumber() : -1;
    // Asking for the formation the player is already in does nothing.
    if (number == ownNumber) return;
    if (number == -1) {
        show("This Formation does not exist in this mission");
        return;
    }
    // selectTarget() tests this too, but testing it here keeps a formation that can't be switched
    // to from being reported as gone.
    if (!_manager->isSwitchable(number)) return;
    if (selectTarget(number, 1) == -1) {
        show((std::string("Too late, ") + name + " is gone").c_str());
        return;
    }
    show((std::string("Switching to ") + name).c_str());
    // In multiplayer selectTarget() has already sent the request, so nothing is switched here.
    if (!inGame()) switchToEntity();
}

void PlayerSwitcher::loadIcons() {
    const std::string blue = lookUp("BaseObject", "Name", "Parachuter", "BlueIconFileName");
    const std::string green = lookUp("BaseObject", "Name", "Parachuter", "GreenIconFileName");
    const std::string red = lookUp("BaseObject", "Name", "Parachuter", "RedIconFileName");
    TablesManager* t = missionContext() ? missionContext()->tables() : nullptr;
    // lookUp() returns an empty text both for a missing record and for an empty column, so the
    // record is searched again to tell them apart. The three icons are replaced together, and only
    // if exactly one record matches.
    const int32_t h = t ? t->findRecordStringInTable("BaseObject", "Name", "Parachuter") : 0;
    if (t && h > 0) {
        if (t->recordCount(h) == 1) _parachuterIcons = {blue, green, red};
        t->closeHandle(h);
    }
    const std::string blueExplosion = lookUp("MissionSide", "Side", "Blue", "ExplodeIconFileName");
    const std::string redExplosion = lookUp("MissionSide", "Side", "Red", "ExplodeIconFileName");
    // Index 0 is Blue and 2 is Red. An icon that isn't found leaves the held one in place.
    if (!blueExplosion.empty()) _explosionIcons[0] = blueExplosion;
    if (!redExplosion.empty()) _explosionIcons[2] = redExplosion;
}

// --- Lists -------------------------------------------------------------------------------------

int PlayerSwitcher::headingSector(float degrees) {
    // Gives one of eight 45-degree sectors centred on 0, 45, 90 and so on. For 90, (90 + 202) * 8
    // / 360 is 6.48, cut to 6, and (4 + 6) % 8 is 2. Likewise 22 still falls in sector 0 and 23 in
    // sector 1.
    const int h = int(degrees);
    const int s = int((h + 202) * 8 / 360.0);
    // The second + 8 and % 8 keep the result in 0 to 7 when a strongly negative heading makes the
    // sum negative.
    return ((4 + s) % 8 + 8) % 8;
}

// Non-zero only for object type 8 with one of the listed type codes.
int PlayerSwitcher::threatRangeOf(const CEntity* e) {
    if (!e || !e->descriptor() || e->descriptor()->id.objectType != kRadarSam) return 0;
    switch (e->descriptor()->getTypeCode()) {
    case 342: case 348: return 37080;
    case 343: return 16686;
    case 345: return 22248;
    case 346: return 11124;
    case 347: return 111240;
    case 349: return 9270;
    default: return 0;
    }
}

// 2 means the local player's, 1 another player's and 0 neither. Outside multiplayer, 2 marks the
// selected _target, whether or not it is being flown.
int PlayerSwitcher::controlRelation(const CEntity* e) const {
    if (!e || !e->descriptor()) return 0;
    if (inGame()) {
        MultiplayerPlayers* mp = multiplayerPlayers();
        const int player = mp ? mp->getPlayerOfEntity(e->descriptor()->id.packed()) : 0;
        if (player <= 0) return 0;
        return player == mp->localPlayer() ? 2 : 1;
    }
    return e->descriptor()->id == _target ? 2 : 0;
}

// Needs an entity with a descriptor, which fillInfo() checks first. Texts that weren't found are
// cached as empty too, so the tables aren't searched again. The reference points into _infoCache
// and must not be kept past a switch.
const PlayerSwitcher::CachedTexts& PlayerSwitcher::textsOf(CEntity* e) {
    const uint32_t key = e->descriptor()->id.packed();
    auto it = _infoCache.find(key);
    if (it != _infoCache.end()) return it->second;
    CachedTexts texts;
    const char* name = e->descriptor()->name();
    texts.missionTask = lookUp("Entity", "Name", name ? name : "", "MissionTask");
    const std::string base = e->descriptor()->getText3();
    const int side = e->descriptor()->side;
    // Side 0 is Green, 1 is Blue, and any other side takes the Red icon.
    const char* iconColumn = side == 0 ? "GreenIconFileName" : side == 1 ? "BlueIconFileName" : "RedIconFileName";
    texts.iconName = lookUp("BaseObject", "Name", base, iconColumn);
    texts.filterCategory = lookUp("BaseObject", "Name", base, "TsdFilterCat");
    return _infoCache.emplace(key, std::move(texts)).first->second;
}

// Returns false when no icon is found, although the record is by then largely filled. The lists
// then don't advance their count, so the next entity overwrites that record.
bool PlayerSwitcher::fillInfo(CEntity* e, AircraftInfo* r) {
    if (!e || !r || !e->descriptor()) return false;
    const EntityDescriptor* d = e->descriptor();
    r->text2 = d->getText2();
    r->text1 = d->getText1();
    r->packedId = int(d->id.packed());
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (inGame() && d->id.objectType == 1 && mp) {
        const int player = mp->getPlayerOfEntity(d->id.packed());
        if (player > 0) r->playerName = mp->getPlayerName(player);
    }
    // Sides are renumbered for the map: 0 becomes 2, 1 becomes 0, and 2 and 3 both become 1.
    if (d->side == 0) r->sideClass = 2;
    else if (d->side == 1) r->sideClass = 0;
    else if (d->side == 2 || d->side == 3) r->sideClass = 1;
    if (Formation* f = _manager->getFormationOf(e)) {
        r->callsignName = f->getCallsignName();
        if (d->formation) r->slot = d->formation->originalSlot;
    }
    r->control = controlRelation(e);
    const SimTime t(now());
    if (e->motion()) {
        const Pose pose = e->motion()->getLocation(t);
        // The yaw is in radians: pi / 2 becomes 90 degrees and so sector 2.
        r->heading = headingSector(float(double(pose.angles.yaw.value()) * 180.0 / M_PI));
        r->x = pose.position.x;
        r->y = pose.position.y;
        r->z = pose.position.z;
        r->speed = e->motion()->speed(t);
    }
    r->engineLevel = e->cockpit() ? int(e->cockpit()->engine().getCachedLevel()) : 0;
    r->threatRange = threatRangeOf(e);
    const CachedTexts& texts = textsOf(e);
    r->missionTask = texts.missionTask;
    r->filterCategory = texts.filterCategory;
    r->iconName = texts.iconName;
    return !r->iconName.empty();
}

// With null records it only counts. That count can be higher than the number later filled in,
// because entities without an icon are dropped only while filling.
void PlayerSwitcher::listSwitchableAircraft(AircraftInfo* records, int& count) {
    // With records, the count given is the array's size: the list stops there.
    const int capacity = records ? std::max(count, 0) : 0;
    std::string names[kMaxListedFormations];
    int found = kMaxListedFormations;
    _manager->collectSwitchableNames(names, found);
    count = 0;
    for (int i = 0; i < kMaxListedFormations; ++i) {
        // Places in the array that got no name stay empty and are skipped.
        const int number = names[i].empty() ? -1 : _manager->findFormationNumber(names[i]);
        Formation* f = number == -1 ? nullptr : _manager->getFormation(number);
        if (!f) continue;
        for (int slot = 0; slot < Formation::kSlotCount; ++slot) {
            CEntity* m = f->getMember(slot);
            if (!m || !m->descriptor() || !controlledAircraftType(m->descriptor()->getTypeCode()) || !alive(m)) continue;
            // Tested before writing, so the record at index capacity is never touched.
            if (records && count >= capacity) return;
            if (!records || fillInfo(m, &records[count])) ++count;
        }
    }
}

bool PlayerSwitcher::getMemberInfo(AircraftInfo* record, int number, int slot) {
    Formation* f = _manager->getFormation(number);
    // A missing formation or member ends up as null, which fillInfo() answers with false.
    return fillInfo(f ? f->getMember(slot) : nullptr, record);
}

// count goes in as the array's size and comes out as the number listed. When the array is full,
// further entities are still counted but not filled in: with room for 10 and 12 drawable entities,
// count becomes 12 and the result is false. Null records give the count and false.
bool PlayerSwitcher::listMapObjects(AircraftInfo* records, int& count) {
    const int max = count;
    int listed = 0;
    if (missionContext())
        for (const auto& [id, e] : missionContext()->missionEntities()) {
            if (!e || !e->descriptor() || !e->status() || !e->status()->shownOnMaps()) continue;
            if (records && listed < max) {
                if (fillInfo(e, &records[listed])) ++listed;
            } else {
                ++listed;
            }
        }
    if (missionContext() && records) {
        // A parachute or an explosion is shown for the 3 s after it happened, in its own icon.
        const double since = now() - kRecentEventSeconds;
        const auto& entities = missionContext()->missionEntities();
        // One pass for each kind, so parachutes take the remaining room before explosions do.
        for (const int kind : {MissionContext::kParachuteEvent, MissionContext::kExplosionEvent}) {
            const auto& icons = kind == MissionContext::kParachuteEvent ? _parachuterIcons : _explosionIcons;
            for (const MissionContext::RecentEvent& event : missionContext()->recentEvents()) {
                // Stopping here relies on recentEvents() running from newest to oldest: at time
                // 100, the first event before 97 ends the pass.
                if (event.time < since) break;
                if (event.kind != kind || listed >= max) continue;
                const auto it = entities.find(event.entity);
                AircraftInfo& r = records[listed];
                // The entity must still be among the mission's entities and have an icon of its
                // own, even though that icon is then replaced.
                if (it == entities.end() || !fillInfo(it->second, &r)) continue;
                // The icons are held Blue, Green, Red and the map draws sideClass 0 as Blue, 1 as
                // Red, 2 as Green: each side takes its own icon (Blue's explosion has no Green one).
                r.iconName = r.sideClass == 0 ? icons[0] : r.sideClass == 1 ? icons[2] : icons[1];
                ++listed;
            }
        }
    }
    count = listed;
    return records ? max >= listed : false;
}
