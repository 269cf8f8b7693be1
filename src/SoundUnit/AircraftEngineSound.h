#pragma once
// The sound component of an entity: up to four continuous and four one-shot voice events played
// at the entity's position. Slot 0 is the engine: for a flown aircraft it follows the rpm and the
// afterburner stage, with one-shots for the engine start and the afterburner light-up. The
// component also keeps the start of the entity's radio phrase file names (its voice folder).
#include <cstdint>
#include <string>

class CEntity;
struct SoundPlayParams;

// What the sounds read of an entity and of the camera. The entity model installs the real
// reader; without one every entity stands still at the origin with no motion.
class EntitySoundReader {
public:
    virtual ~EntitySoundReader();
    // The current motion type; -1 without a motion component.
    virtual int motionType(const CEntity* e) const = 0;
    virtual bool hasCockpit(const CEntity* e) const = 0;
    virtual bool isPlayer(const CEntity* e) const = 0;
    // The engine's afterburner stage (0 dry, 1, 2) and rpm ratio (rpm percent x 0.01).
    virtual void engineState(const CEntity* e, int& stage, float& ratio) const = 0;
    virtual void kinematics(const CEntity* e, double simTime, float position[3], float velocity[3]) const = 0;
    // The group of the object-specific sound: the object type, or the weapon kind of weapons.
    virtual int soundGroup(const CEntity* e) const = 0;
    // Camera slot 0's position and its rotation applied to (0, -20, 0).
    virtual void cameraBehind(float position[3]) const = 0;
    virtual double simTime() const = 0;
};
void setEntitySoundReader(const EntitySoundReader* reader);
const EntitySoundReader* entitySoundReader();

class AircraftEngineSound {
public:
    static constexpr int kSlots = 4;
    static constexpr uint32_t kIdle = 0x6000000, kEngineStart = 0x7000000, kHighEngine = 0x8000000,
                              kAfterburnerLight = 0x9000000, kStage1 = 0xA000000, kStage2 = 0xB000000;
    struct Settings {
        float pitchPercent = 2.0f, pitchShift = -1.0f, stage1Pitch = 0.8f, stage2Pitch = 1.2f;
    };

    explicit AircraftEngineSound(CEntity* owner);
    ~AircraftEngineSound();
    AircraftEngineSound(const AircraftEngineSound&) = delete;
    AircraftEngineSound& operator=(const AircraftEngineSound&) = delete;

    // Slot 0's id from the entity's object type (weapon kind for weapons); engine memory reset.
    void initEngineSoundId();
    // Takes a continuous slot for the sound id and returns it, -1 when none is free. Id 0 is the
    // engine sound: it restarts slot 0.
    int play(uint32_t soundId);
    // A one-shot slot for the sound id, -1 when four play.
    int playOneShot(uint32_t soundId);
    void stop(int slot);
    void stopOneShot(int slot);
    void update(double simTime);
    // Stops every sound of both kinds; both counts become 0.
    void stopAll();
    // The inside-view flag the next frame compares with: the speech manager's flag now.
    static void latchInsideView();
    static const Settings& settings();

    void setVoicePrefix(const std::string& prefix) { _voicePrefix = prefix; }
    const std::string& voicePrefix() const { return _voicePrefix; }
    // Slot 0 was started and not stopped since (whether a sound device answered or not).
    bool enginePlaying() const { return _started[0]; }
    int activeContinuous() const { return _activeContinuous; }
    int activeOneShots() const { return _activeOneShots; }
    uint32_t slotId(int slot) const { return valid(slot) ? _ids[slot] : 0; }
    uint32_t slotHandle(int slot) const { return valid(slot) ? _handles[slot] : 0; }
    uint32_t oneShotHandle(int slot) const { return valid(slot) ? _oneShots[slot] : 0; }
    float lastPitch() const { return _lastPitch; }

    CEntity* owner() const { return _owner; }

private:
    static bool valid(int slot) { return slot >= 0 && slot < kSlots; }
    // The engine's id for this moment; may fire one-shots and set the request's pitch.
    uint32_t engineSoundId(SoundPlayParams& request);
    void fillRequest(SoundPlayParams& request, double simTime, bool forceDistance) const;
    void updateSlot(int slot, double simTime);
    void updateOneShot(int slot, double simTime);

    CEntity* _owner;
    std::string _voicePrefix;
    uint32_t _handles[kSlots] = {};
    uint32_t _ids[kSlots] = {};
    uint32_t _oneShots[kSlots] = {};
    uint32_t _oneShotIds[kSlots] = {};
    // Started and not stopped: what the active count counts, whether a handle came back or not.
    bool _started[kSlots] = {};
    int _activeContinuous = 0;
    int _activeOneShots = 0;
    float _lastRatio = 0.01f;
    int _lastStage = 5;
    float _lastPitch = -1.0f;
};

// The old name of the component, as the entity and radio code call it.
using EntitySoundEmitter = AircraftEngineSound;
