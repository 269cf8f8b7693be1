/*
 * Plays an entity's engine voice, its other continuous voices and its short one-shots, and moves
 * them with the entity. Each update reads motion and engine state through the installed reader,
 * picks the engine's sound id, fills a request with position and velocity, and either updates the
 * running voice or swaps it for a new one. Ratio and stage from the previous call are kept,
 * because one-shots are fired on changes between calls. The reader and the latched view flag are
 * shared by all components.
 */
#include "SoundUnit/AircraftEngineSound.h"

#include <new>

#include "CEntity/EntityComponents.h"
#include "SoundUnit/SpeechManager.h"
#include "kernel/SimSettings.h"

namespace {
const EntitySoundReader* reader = nullptr;
// The view counts as toggled for as long as it differs from this flag, so latchInsideView() has to
// run after the requests that should notice the change.
bool latchedInside = false;

// The top byte marks the id as object-specific and the group sits in bits 12 to 23: group 5 gives
// 0x10005000.
constexpr uint32_t kObjectSpecific = 16u << 24;
constexpr float kInsideMaxDistance = 500.0f, kOutsideMaxDistance = 5000.0f;
constexpr float kOtherEntitiesOnToggle = 0.95f;

bool insideNow() { return theSpeechManager && theSpeechManager->insideView(); }
}  // namespace

EntitySoundReader::~EntitySoundReader() = default;
void setEntitySoundReader(const EntitySoundReader* r) { reader = r; }
const EntitySoundReader* entitySoundReader() { return reader; }

const AircraftEngineSound::Settings& AircraftEngineSound::settings() {
    // Read once, on the first call; later changes of the settings do not reach a running program.
    static const Settings s = [] {
        Settings v;
        v.pitchPercent = readSimSettingFloat("Sound", "PitchIntrPercent", v.pitchPercent);
        v.pitchShift = readSimSettingFloat("Sound", "PitchIntrShift", v.pitchShift);
        v.stage1Pitch = readSimSettingFloat("Sound", "Ab1PitchPerc", v.stage1Pitch);
        v.stage2Pitch = readSimSettingFloat("Sound", "Ab2PitchPerc", v.stage2Pitch);
        return v;
    }();
    return s;
}

AircraftEngineSound::AircraftEngineSound(CEntity* owner) : _owner(owner) {
    settings();
    initEngineSoundId();
}

AircraftEngineSound::~AircraftEngineSound() { stopAll(); }

void AircraftEngineSound::latchInsideView() { latchedInside = insideNow(); }

void AircraftEngineSound::initEngineSoundId() {
    // These start values keep the first evaluation quiet: 0.01 lies below the range that allows
    // the engine start sound, and stage 5 is not below 1, so an aircraft that appears with its
    // afterburner lit plays no light-up.
    _lastRatio = 0.01f;
    _lastStage = 5;
    const int group = reader ? reader->soundGroup(_owner) : 0;
    _ids[0] = kObjectSpecific | (uint32_t(group) & 0xFFFu) << 12;
}

// Compares the engine's state with that of the previous call, then stores it, so each call
// consumes the change it reports. The returned id is not stored here; the callers compare it with
// _ids[0] to see whether the voice must change.
uint32_t AircraftEngineSound::engineSoundId(SoundPlayParams& request) {
    uint32_t id = _ids[0];
    if (!reader) return id;
    const bool hasCockpit = reader->hasCockpit(_owner);
    // Entities without a cockpit keep the object-specific id set up by initEngineSoundId().
    if (!hasCockpit) return id;
    // For other motion types the remembered ratio and stage stay untouched.
    if (reader->motionType(_owner) != 30) return kIdle;

    int stage = 0;
    float ratio = 0.0f;
    reader->engineState(_owner, stage, ratio);
    const Settings& s = settings();
    // Fires on the step from dry to any stage; going from stage 1 to 2 plays nothing extra.
    if (_lastStage < 1 && stage > 0) playOneShot(kAfterburnerLight);
    if (stage <= 0) {
        if (ratio != _lastRatio) {
            // The start sound needs one step out of the range above 0.02 up to 0.2: 0.15 to 0.25
            // plays it, 0.0 to 0.3 does not.
            if (_lastRatio > 0.02f && _lastRatio <= 0.2f && ratio > 0.2f) playOneShot(kEngineStart);
            if (ratio > 0.1f) {
                id = kHighEngine;
                // With the default settings a ratio of 1.0 gives pitch 1.0, and 0.9 gives (0.9 -
                // 1.0) * 2 + 1 = 0.8.
                request.setPitch((ratio + s.pitchShift) * s.pitchPercent + 1.0f);
            } else {
                id = kIdle;
            }
        }
        if (ratio <= 0.0f) id = kIdle;
    } else if (stage == 1) {
        id = kStage1;
        request.setPitch(s.stage1Pitch);
    } else if (stage == 2) {
        id = kStage2;
        request.setPitch(s.stage2Pitch);
    }
    if (request.flags & SoundPlayParams::kPitch) _lastPitch = request.pitch;
    _lastRatio = ratio;
    _lastStage = stage;
    return id;
}

// Gives continuous voices and one-shots the same placement. Without a reader, position and
// velocity stay zero.
void AircraftEngineSound::fillRequest(SoundPlayParams& request, double simTime, bool forceDistance) const {
    float position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    if (reader) reader->kinematics(_owner, simTime, position, velocity);
    request.setUpdateVelocity(velocity);
    const bool inside = insideNow();
    const bool toggled = inside != latchedInside;
    const bool player = reader && reader->isPlayer(_owner);
    if (player) {
        // The player's own sounds sit just behind the eye while in the cockpit.
        if (inside) reader->cameraBehind(position);
        // The range goes into the request just when the view toggled or the caller forces it, as
        // for a new one-shot or a changed engine id.
        if (toggled || forceDistance) request.setMaxDistance(inside ? kInsideMaxDistance : kOutsideMaxDistance);
    }
    // Has to follow the cockpit case, which may have replaced the position; the velocity remains
    // the entity's own.
    request.setPositionVelocity(position, velocity);
    if (toggled && !player) request.setVolumeScale(kOtherEntitiesOnToggle);
}

int AircraftEngineSound::play(uint32_t soundId) {
    int slot = -1;
    if (soundId == 0) {
        // The old voice is stopped and uncounted first; otherwise its handle would be overwritten
        // and the voice could no longer be stopped from here.
        stop(0);
        slot = 0;
    } else {
        // Slot 0 is reserved for the engine, so three slots are left for other ids.
        for (int i = 1; i < kSlots && slot < 0; ++i)
            if (_handles[i] == 0) slot = i;
        if (slot < 0) return -1;
        _ids[slot] = soundId;
    }
    const double now = reader ? reader->simTime() : 0.0;
    SoundPlayParams request;
    bool force = false;
    if (slot == 0) {
        const uint32_t id = engineSoundId(request);
        // A different engine id forces the player's range into the request.
        force = id != _ids[0];
        _ids[0] = id;
    }
    fillRequest(request, now, force);
    request.setSoundId(_ids[slot]);
    _handles[slot] = theSpeechManager ? theSpeechManager->playVoice(_ids[slot], &request) : 0;
    // A voice that got no handle leaves its slot open to the search above while still marked
    // started; this test keeps such a slot from being counted twice.
    if (!_started[slot]) ++_activeContinuous;
    _started[slot] = true;
    return slot;
}

int AircraftEngineSound::playOneShot(uint32_t soundId) {
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i)
        if (_oneShots[i] == 0) slot = i;
    if (slot < 0) return -1;
    SoundPlayParams request;
    request.setSoundId(soundId);
    fillRequest(request, reader ? reader->simTime() : 0.0, true);
    const uint32_t handle = theSpeechManager ? theSpeechManager->playVoice(soundId, &request) : 0;
    // A one-shot that did not start holds no slot, so the count stays the number playing.
    if (handle == 0) return -1;
    _oneShots[slot] = handle;
    _oneShotIds[slot] = soundId;
    ++_activeOneShots;
    return slot;
}

void AircraftEngineSound::stop(int slot) {
    // The started mark makes a second stop harmless to the count and also lets a slot without a
    // handle be uncounted.
    if (!valid(slot) || !_started[slot]) return;
    if (_handles[slot] != 0 && theSpeechManager) theSpeechManager->stopVoice(_handles[slot]);
    _handles[slot] = 0;
    _started[slot] = false;
    --_activeContinuous;
}

void AircraftEngineSound::stopOneShot(int slot) {
    if (!valid(slot) || _oneShots[slot] == 0) return;
    if (theSpeechManager) theSpeechManager->stopVoice(_oneShots[slot]);
    _oneShots[slot] = 0;
    if (_activeOneShots > 0) --_activeOneShots;
}

void AircraftEngineSound::stopAll() {
    for (int i = 0; i < kSlots; ++i) {
        if (_handles[i] != 0 && theSpeechManager) theSpeechManager->stopVoice(_handles[i]);
        if (_oneShots[i] != 0 && theSpeechManager) theSpeechManager->stopVoice(_oneShots[i]);
        _handles[i] = _oneShots[i] = 0;
        _started[i] = false;
    }
    _activeContinuous = _activeOneShots = 0;
}

void AircraftEngineSound::updateSlot(int slot, double simTime) {
    if (!reader || _handles[slot] == 0) return;
    const int motion = reader->motionType(_owner);
    // Voices of entities with motion type 1 or lower are left as they are.
    if (motion < 0 || motion == 0 || motion == 1) return;
    SoundPlayParams request;
    uint32_t id = _ids[slot];
    // Slot 0 alone changes its id by itself; this call may also start one-shots, which use their
    // own slots.
    if (slot == 0) id = engineSoundId(request);
    const bool changed = id != _ids[slot];
    _ids[slot] = id;
    fillRequest(request, simTime, changed);
    request.setSoundId(id);
    if (!changed) {
        if (theSpeechManager) theSpeechManager->updateVoice(_handles[slot], request);
        return;
    }
    // The new sound starts before the old one stops, so the engine never falls silent. The slot
    // was counted when it started; a change of its sound does not count it again.
    const uint32_t previous = _handles[slot];
    _handles[slot] = theSpeechManager ? theSpeechManager->playVoice(id, &request) : 0;
    if (theSpeechManager) theSpeechManager->stopVoice(previous);
}

void AircraftEngineSound::updateOneShot(int slot, double simTime) {
    // An ended one-shot is noticed here, and its slot becomes free for playOneShot().
    if (!theSpeechManager || !theSpeechManager->isPlaying(_oneShots[slot])) {
        _oneShots[slot] = 0;
        if (_activeOneShots > 0) --_activeOneShots;
        return;
    }
    SoundPlayParams request;
    request.setSoundId(_oneShotIds[slot]);
    fillRequest(request, simTime, false);
    theSpeechManager->updateVoice(_oneShots[slot], request);
}

void AircraftEngineSound::update(double simTime) {
    // Ends the search once as many voices were handled as are counted. A started slot without a
    // handle does not lower the number, so the loop may then run through all slots.
    int left = _activeContinuous;
    for (int i = 0; i < kSlots && left > 0; ++i)
        if (_handles[i] != 0) {
            updateSlot(i, simTime);
            --left;
        }
    // Runs after the continuous slots, so a one-shot just fired by the engine is already included.
    for (int i = 0; i < kSlots; ++i)
        if (_oneShots[i] != 0) updateOneShot(i, simTime);
}

namespace {
// The entity kinds build the engine sound, and every entity deletes it, through this row.
[[maybe_unused]] const bool engineSoundRowFilled =
    (entityComponents.engineSound = {
         [](CEntity* owner) -> AircraftEngineSound* { return new (std::nothrow) AircraftEngineSound(owner); },
         [](AircraftEngineSound* sound) { delete sound; }},
     true);
}  // namespace
