/*
 * Keeps one object for each radar mode of the aircraft and routes the pilot's commands to the one
 * named by _currentMode. Commands change that number or the mode object and set the status to
 * Changed; update then sends the picture to the displays, while a single-target track is rescanned
 * on every update. autoTrackSwitch moves between the search modes and the track as locks come and
 * go. The selected air and ground modes remember where to return, and init must build the mode
 * objects before a mode can be entered.
 */
#include "MCockpit/Radar.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/GameplayOptions.h"
#include "platform/log.h"

// buildModes picks a row by its position and does not read the leading index, so the rows must
// stay in index order.
const Radar::AirRow Radar::kAirTable[kRowCount] = {
    {0, {6, 90}, {4, 40}, {2, 10}, {2, 10}},  {1, {6, 90}, {4, 40}, {2, 10}, {2, 10}},
    {2, {0, 0}, {0, 0}, {1, 5}, {1, 5}},      {3, {6, 90}, {4, 40}, {2, 10}, {2, 10}},
    {4, {4, 20}, {0, 0}, {2, 10}, {2, 10}},   {5, {2, 10}, {0, 0}, {2, 10}, {2, 10}},
    {6, {5, 45}, {4, 35}, {2, 10}, {2, 10}},  {7, {5, 55}, {4, 40}, {2, 10}, {2, 10}},
    {8, {6, 90}, {4, 40}, {2, 10}, {2, 10}},  {9, {2, 8}, {0, 0}, {1, 5}, {1, 5}},
    {10, {4, 25}, {0, 0}, {2, 10}, {2, 10}},  {11, {2, 8}, {0, 0}, {1, 5}, {1, 5}},
    {12, {5, 45}, {4, 35}, {2, 10}, {2, 10}}, {13, {4, 25}, {0, 0}, {2, 10}, {2, 10}},
};

// The first pair is MAP and the second GMT: row 0 gives MAP 4 scales up to 40 and GMT 4 scales up
// to 20.
const Radar::GroundRow Radar::kGroundTable[kRowCount] = {
    {0, {4, 40}, {4, 20}},  {1, {5, 60}, {5, 40}},  {2, {4, 40}, {4, 20}},  {3, {5, 60}, {5, 40}},
    {4, {4, 40}, {4, 40}},  {5, {4, 40}, {4, 30}},  {6, {4, 40}, {4, 30}},  {7, {5, 60}, {5, 40}},
    {8, {5, 60}, {5, 40}},  {9, {2, 10}, {2, 10}},  {10, {2, 10}, {2, 10}}, {11, {2, 10}, {2, 10}},
    {12, {2, 10}, {2, 10}}, {13, {4, 40}, {4, 25}},
};

namespace {
constexpr float kPi = 3.14159265358979f;

// Keeps a difference of two headings small across the wrap: 3.1 - (-3.1) = 6.2 becomes about
// -0.083.
float wrapPi(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a <= -kPi) a += 2.0f * kPi;
    return a;
}

// The heading the display's heading change is measured from, one for the program.
struct RememberedHeading {
    bool set = false;
    float heading = 0.0f;
};
RememberedHeading& rememberedHeading() {
    static RememberedHeading h;
    return h;
}
}  // namespace

Radar::Radar() = default;
Radar::~Radar() = default;

const char* Radar::modeName(int number) {
    static const char* const kNames[] = {"OFF", "STBY", "STT", "BORE", "LRS", "TWS", "ACM", "AA", "GMT", "MAP", "AG"};
    return number >= 0 && number <= 10 ? kNames[number] : "";
}

CEntity* Radar::entity() const { return _owner ? _owner->entity() : nullptr; }

RadarMode* Radar::mode(int number) const {
    return number >= RadarMode::kStt && number <= RadarMode::kAg ? _modes[size_t(number)].get() : nullptr;
}

void Radar::dropGuidance() {
    if (_owner) _owner->getSms()->dropMissileGuidance();
}

void Radar::init() {
    buildModes(_owner ? _owner->cockpitIndex() : 0);
    _status = Ready;
}

void Radar::buildModes(int index) {
    if (index < 0 || index >= kRowCount) {
        // A type outside the table flies with the first row's radar.
        static bool told = false;
        if (!told) plat::log::warning("radar: cockpit index %d outside the aircraft table, row 0 used", index);
        told = true;
        index = 0;
    }
    // The old mode objects are destroyed here, so a pointer from mode() or current() must not be
    // kept across a rebuild.
    for (auto& m : _modes) m.reset();
    _selectedAir = _selectedGround = 0;
    const AirRow& air = kAirTable[index];
    const std::pair<int, ModePair> airModes[] = {
        {RadarMode::kLrs, air.lrs}, {RadarMode::kTws, air.tws}, {RadarMode::kAcm, air.acm}, {RadarMode::kBore, air.bore}};
    // The order of the list sets the default, as the first mode present becomes the selected one.
    // Row 2 has neither LRS nor TWS, so its default is ACM.
    for (const auto& [number, pair] : airModes) {
        if (pair.scales <= 0) continue;
        _modes[size_t(number)] = std::make_unique<AirSearchMode>(number, pair.scales, pair.maxRange);
        if (_selectedAir == 0) _selectedAir = number;
    }
    // The option is read only while building, so a change takes effect at the next build. The
    // all-round modes are added outside the loops and so do not become the default selection.
    _extraModes = GameplayOptions::instance().extraRadarModes() ? 1 : 0;
    if (_extraModes) _modes[RadarMode::kAa] = std::make_unique<AllRoundMode>(RadarMode::kAa);
    // The track has no table entry of its own and borrows the LRS pair, or the ACM pair without
    // LRS: row 2 tracks with 1 scale up to 5.
    const ModePair track = air.lrs.scales > 0 ? air.lrs : air.acm;
    _modes[RadarMode::kStt] = std::make_unique<SttMode>(track.scales, track.maxRange);
    const GroundRow& ground = kGroundTable[index];
    const std::pair<int, ModePair> groundModes[] = {{RadarMode::kGmt, ground.gmt}, {RadarMode::kMap, ground.map}};
    for (const auto& [number, pair] : groundModes) {
        if (pair.scales <= 0) continue;
        _modes[size_t(number)] = std::make_unique<SurfaceSearchMode>(number, pair.scales, pair.maxRange);
        if (_selectedGround == 0) _selectedGround = number;
    }
    if (_extraModes) _modes[RadarMode::kAg] = std::make_unique<AllRoundMode>(RadarMode::kAg);
    for (auto& m : _modes)
        if (m) m->setEntity(entity());
}

// Does nothing while _switchedOff is set, so callers that switch the radar on clear that flag
// first.
void Radar::start() {
    if (_switchedOff) return;
    if (RadarMode* m = current()) {
        m->clearContacts();
        m->clearTrack();
        _status = Running;
        refresh();
    }
    _savedMode = _currentMode;
}

void Radar::stop() {
    if (_failed || _currentMode < RadarMode::kStt) return;
    for (auto& m : _modes)
        if (m) m->clearContacts();
    // Must come before _currentMode is zeroed, since current() is null from then on and the range
    // step could not be read.
    publishEmpty(0, current() ? current()->rangeStep() : 0);
    _designationToggle = 0;
    _groundPoint = 0;
    _switchedOff = 1;
    _currentMode = 0;
    _airMaster = 1;
    _status = Stopped;
}

void Radar::publishEmpty(int modeNumber, int rangeStep) {
    if (!cockpitSharedData || !_owner || !_owner->isPlayerCockpit()) return;
    cockpitSharedData->setRadarPicture(nullptr, 0, modeNumber, rangeStep, _designationToggle, _groundPoint, 0, 0.0f);
}

// The mode objects survive, but the selected modes that buildModes filled in are cleared.
void Radar::reset() {
    _currentMode = _selectedAir = _selectedGround = 0;
    _airMaster = 1;
    _switchedOff = 1;
    _failed = _designationToggle = _groundPoint = _boresight = 0;
    _status = Ready;
}

// Returns true only when a new picture is due: on every update in single-target track, otherwise
// after something set the status to Changed. The heading change and the sweep go out even when the
// picture does not.
bool Radar::update() {
    if (_failed || _currentMode < RadarMode::kStt) return false;
    RadarMode* m = current();
    if (!m) return false;
    CEntity* e = entity();
    const bool publishes = cockpitSharedData && _owner && _owner->isPlayerCockpit();
    float heading = 0.0f;
    if (e && e->motion()) heading = e->motion()->getLocation(SimTime(cockpitNow())).angles.yaw.value();
    RememberedHeading& remembered = rememberedHeading();
    if (!remembered.set) remembered.set = true, remembered.heading = heading;
    // The displays hold the last picture while the aircraft turns, so they get the turn since
    // then: a remembered 0.1 and a heading of 0.3 give -0.2.
    if (publishes) cockpitSharedData->setHeadingDelta(wrapPi(remembered.heading - heading));
    float position = 0.0f, bar = 0.0f;
    m->sweepPosition(position, bar);
    if (publishes) cockpitSharedData->setRadarSweep(position, bar);
    autoTrackSwitch();
    // autoTrackSwitch may have changed the mode, so the pointer taken above could name the wrong
    // one.
    m = current();
    if (!m) return false;
    if (_currentMode == RadarMode::kStt)
        refresh();
    else if (_status != Changed)
        return false;
    if (publishes) {
        const RadarContact* contacts = nullptr;
        const int count = m->getContacts(&contacts);
        cockpitSharedData->setRadarPicture(contacts, count, m->modeNumber(), m->rangeStep(), _designationToggle,
                                           _groundPoint, hasLock() ? 1 : 0, m->scanWidth());
        // The new picture matches the present heading, so the change restarts from zero and the
        // heading is remembered below.
        cockpitSharedData->setHeadingDelta(0.0f);
    }
    remembered.heading = heading;
    _status = Updated;
    return true;
}

void Radar::afterStep() {
    if (_switchedOff || _currentMode == RadarMode::kStandby) {
        _switchedOff = 0;
        start();
    } else {
        refresh();
    }
    dropGuidance();
    _status = Changed;
}

void Radar::nextMode() {
    if (_failed) return;
    const bool air = _airMaster != 0;
    // The air cycle runs over modes 4 to 7 and the ground cycle over 8 to 10. From 7 the step
    // gives 8 % 8 = 0, which is raised to 4; from 10 it gives 11 % 11 = 0, raised to 8.
    const int modulo = air ? 8 : 11, low = air ? 4 : 8;
    int m = air ? _selectedAir : _selectedGround;
    // One cycle at most: a row without any mode of the master mode leaves the mode unchanged.
    bool found = false;
    for (int tries = 0; tries < modulo && !found; ++tries) {
        m = (m + 1) % modulo;
        if (m < low) m = low;
        found = mode(m) != nullptr;
    }
    if (!found) return;
    // Breaking the lock may itself switch back to the old search mode, so it has to precede the
    // assignment of the new one.
    if (air && _currentMode == RadarMode::kStt) breakLock();
    (air ? _selectedAir : _selectedGround) = m;
    _currentMode = m;
    if (RadarMode* r = current()) r->setAirFlag(_airMaster);
    afterStep();
}

void Radar::previousMode() {
    if (_failed) return;
    const bool air = _airMaster != 0;
    const int low = air ? 4 : 8, high = air ? 7 : 10;
    // Steps from the current mode, not the selected one: in single-target track 2 - 1 = 1 lies
    // below the low end, so the search begins at 7.
    int m = _currentMode;
    bool found = false;
    for (int tries = 0; tries <= high - low && !found; ++tries) {
        m -= 1;
        if (m < low) m = high;
        found = mode(m) != nullptr;
    }
    if (!found) return;
    (air ? _selectedAir : _selectedGround) = m;
    _currentMode = m;
    if (RadarMode* r = current()) r->setAirFlag(_airMaster);
    afterStep();
}

void Radar::setMode(int number) {
    if (_failed || number < RadarMode::kStt || number > RadarMode::kAg) return;
    // The search mode's current contact is handed to the track and locked before the switch, so
    // the track starts with a target.
    if (number == RadarMode::kStt) {
        auto* track = static_cast<SttMode*>(mode(RadarMode::kStt));
        RadarMode* from = current();
        if (track && from && from != track) {
            track->setTrackedContact(from->currentContact());
            track->lockCurrent();
        }
    }
    if (_currentMode == RadarMode::kStt && number != RadarMode::kStt) dropGuidance();
    // A mode the aircraft lacks leaves the current one in place, though the status still becomes
    // Changed.
    if (mode(number)) _currentMode = number;
    _status = Changed;
}

void Radar::toggleMasterMode() {
    if (_failed) return;
    // A radar that is off comes on in the air master mode, whichever master mode was set before.
    const int32_t target = (!_airMaster || _switchedOff) ? 1 : 0;
    const int32_t selected = target ? _selectedAir : _selectedGround;
    const bool wasOff = _switchedOff || _currentMode == RadarMode::kStandby;
    if (selected != 0) {
        // breakLock works on the current mode and may change it, so it runs before the new mode is
        // stored.
        breakLock();
        _airMaster = target;
        _currentMode = selected;
        if (RadarMode* m = current()) m->setAirFlag(_airMaster);
    }
    if (wasOff) {
        _switchedOff = 0;
        start();
    } else {
        refresh();
    }
    dropGuidance();
    _status = Changed;
}

void Radar::standby() {
    if (_failed) return;
    // With the radar already off there is nothing to stop. _switchedOff stays set, and the next
    // mode step or master toggle starts the radar.
    if (_switchedOff) {
        _currentMode = RadarMode::kStandby;
        return;
    }
    if (_currentMode == RadarMode::kStandby) return;
    stop();
    // stop leaves the mode at 0, so standby is set after it and a second empty picture carries the
    // standby number.
    _currentMode = RadarMode::kStandby;
    dropGuidance();
    publishEmpty(RadarMode::kStandby, 0);
}

bool Radar::hasLock() const { return working() && current() && current()->hasLock(); }

CEntity* Radar::getLockedTarget() const { return working() && current() ? current()->currentEntity() : nullptr; }

RadarContact* Radar::getCurrentContact() const {
    return working() && current() ? current()->currentContact() : nullptr;
}

void Radar::fail() {
    if (_failed || _status == Stopped) return;
    // stop returns at once when _failed is set, so the flag has to follow it.
    stop();
    _failed = 1;
    _status = Changed;
}

void Radar::repair() {
    if (!_failed) return;
    start();
    _failed = 0;
    _status = Changed;
}

void Radar::stepRange(bool up) {
    if (!working()) return;
    // current() is used without a null test because nextMode, previousMode and setMode enter a
    // mode only if its object exists.
    current()->stepRange(up);
    _status = Changed;
    refresh();
    plat::log::info("cockpit: radar range %d", current()->rangeStep());
}

void Radar::stepTarget(bool forward) {
    if (!working()) return;
    current()->stepTarget(forward);
    dropGuidance();
    _status = Changed;
}

void Radar::modeAction() {
    if (!working()) return;
    current()->modeAction();
    _status = Changed;
}

void Radar::refresh() {
    if (!working()) return;
    if (RadarMode* m = current()) m->scan();
    _status = Changed;
}

bool Radar::lockContact(uint32_t packedId) {
    if (!working()) return false;
    _status = Changed;
    dropGuidance();
    const bool locked = current()->lockById(packedId, 1);
    // autoTrackSwitch leaves TWS alone even with a lock, so a lock asked for by id has to move to
    // the single-target track here.
    if (locked && _currentMode == RadarMode::kTws) setMode(RadarMode::kStt);
    return locked;
}

bool Radar::designateContact(uint32_t packedId) {
    if (!working()) return false;
    _status = Changed;
    return current()->lockById(packedId, 0);
}

// A target lock goes first; only without one does the call clear the designated ground point, so
// removing both takes two calls.
void Radar::breakLock() {
    if (working() && hasLock()) {
        current()->unlockCurrent();
        dropGuidance();
        autoTrackSwitch();
    } else if (_groundPoint) {
        _groundPointAt.x = _groundPointAt.y = 0.0f;
        _groundPoint = 0;
    }
}

// Works in both directions: a lock in an air mode other than TWS and AA enters the single-target
// track, and a track without a lock falls back to BORE while the boresight flag is set, else to
// the selected air mode.
void Radar::autoTrackSwitch() {
    const bool lock = hasLock();
    if (_currentMode != RadarMode::kTws && _currentMode != RadarMode::kAa && lock && _airMaster) {
        if (_currentMode != RadarMode::kStt) setMode(RadarMode::kStt);
        return;
    }
    if (_currentMode == RadarMode::kStt && !lock) {
        dropGuidance();
        const int back = _boresight ? RadarMode::kBore : _selectedAir;
        // The search mode still holds its own lock on the lost track: dropped with it, or the
        // next update would lock it again and a broken lock could never stay broken.
        RadarMode* track = mode(RadarMode::kStt);
        RadarMode* search = mode(back);
        if (search && track && search->currentContact() && search->currentContact()->locked &&
            (!track->currentContact() || track->currentContact()->packedId == search->currentContact()->packedId))
            search->unlockCurrent();
        setMode(back);
        refresh();
    }
}

void Radar::toggleDesignationView() {
    if (_failed || !_groundPoint) return;
    _designationToggle = !_designationToggle;
    _status = Changed;
}

void Radar::designateGroundPoint(int32_t x, int32_t y) {
    if (_failed) return;
    // Breaking the lock first ends a track, and with it the guidance, before the point is stored.
    if (hasLock()) breakLock();
    _groundPointAt.x = float(x);
    _groundPointAt.y = float(y);
    _groundPointAt.z = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(float(x), float(y)) : 0.0f;
    _groundPoint = 1;
    _status = Changed;
}

void Radar::enterBoresight() {
    if (_failed || _currentMode <= RadarMode::kStt) return;
    _savedMode = _currentMode;
    // Set before the mode changes, so that a track begun from BORE returns to BORE when its lock
    // is lost.
    _boresight = 1;
    setMode(RadarMode::kBore);
}

void Radar::leaveBoresight() {
    if (_failed || _currentMode < RadarMode::kStt) return;
    // A running track is kept; with the flag cleared below, it later falls back to the selected
    // air mode.
    if (_currentMode != RadarMode::kStt) setMode(_savedMode);
    _boresight = 0;
}
