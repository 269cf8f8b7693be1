#pragma once
// Voice events, speech slots and the sound groups of the simulation, played on the sound unit.
// Every sound that is not music is a voice event: a SoundId that SoundProp.trx describes
// (waves, volumes inside and outside the cockpit, distances, loop, 3D, channel group).
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "SoundUnit/SoundId.h"

class PhraseBuilder;
class SoundUnit;

// One line of SoundProp.trx.
struct SoundProperties {
    uint32_t soundId = 0;
    bool preload = false;
    int kind = 5;
    int loopMode = 1;  // 0 and 2 loop, 1 plays once
    bool threeD = false;
    int group = 0;
    int variants = 0;
    std::string wave;
    float outsideVolume = 0.0f, insideVolume = 0.0f;
    float minDistance = 50.0f, maxDistance = 500.0f;
    std::array<int, 5> media{};
};

// The optional request that goes with a voice event.
struct SoundPlayParams {
    enum Flags : uint32_t {
        kPosition = 0x4,
        kPositionAll = 0x2 | 0x4 | 0x8,
        kSoundId = 0x10,
        kPitchWithPosition = 0x80,
        kMaxDistance = 0x200,
        kUpdateVelocity = 0x200000,
        kPitch = 0x40000000,
        kVolumeScale = 0x80000000u,
    };
    uint8_t first = 0;
    int32_t second = -1;
    float pitch = -1.0f;
    float volumeScale = -1.0f;
    float maxDistance = -1.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float updateVelocity[3] = {0, 0, 0};
    uint32_t spare[2] = {0, 0};
    uint32_t soundId = 0;
    uint32_t flags = 0;

    void clear() { *this = SoundPlayParams(); }
    void setPitch(float p) { pitch = p, flags |= kPitch; }
    void setVolumeScale(float s) { volumeScale = s, flags |= kVolumeScale; }
    void setMaxDistance(float d) { maxDistance = d, flags |= kMaxDistance; }
    void setPositionVelocity(const float p[3], const float v[3]) {
        for (int i = 0; i < 3; ++i) position[i] = p[i], velocity[i] = v[i];
        flags |= kPositionAll;
    }
    void setUpdateVelocity(const float v[3]) {
        for (int i = 0; i < 3; ++i) updateVelocity[i] = v[i];
        flags |= kUpdateVelocity;
    }
    void setSoundId(uint32_t id) { soundId = id, flags |= kSoundId; }
};

// Reads SoundProp.trx text into records; the first line of an id wins. Lines short of their
// number fields are skipped (one log line per file); names of 100 characters or more too.
int parseSoundProperties(const std::string& text, std::unordered_map<uint32_t, SoundProperties>& out,
                         const std::string& fileForLog);

class SpeechManager {
public:
    static constexpr int kGroupCount = 5;
    static constexpr int kSlotCount = 3;
    static constexpr int kStreamedOnSlot0 = 101;
    static constexpr size_t kMaxWaveName = 99;

    explicit SpeechManager(SoundUnit* soundUnit);
    ~SpeechManager();
    SpeechManager(const SpeechManager&) = delete;
    SpeechManager& operator=(const SpeechManager&) = delete;

    // The sound folder (".\SoundFiles\" when empty): SoundProp.trx, preloads and group channels.
    // False when the folder does not exist (nothing is loaded then).
    bool load(const std::string& folder);
    const std::string& soundFolder() const { return _folder; }
    const SoundProperties* properties(uint32_t soundId) const;
    size_t propertyCount() const { return _props.size(); }
    int groupChannel(int group) const;

    // Mission start: slot channels with [Sound] "Channel%02dVolume", listener parked, groups
    // 0 to 4 unmuted. Mission end: slots given back, every channel stopped.
    void startMission();
    void endMission();
    void pauseAll();
    void resumeAll();
    // Mutes (true) or unmutes every channel; the previous flag.
    bool setPaused(bool paused);

    // A play handle, 0 when nothing plays.
    uint32_t playVoice(uint32_t soundId, const SoundPlayParams* request = nullptr);
    uint32_t playVoiceCategory(int category, const SoundPlayParams* request = nullptr);
    bool updateVoice(uint32_t handle, const SoundPlayParams& request);
    bool stopVoice(uint32_t handle);
    bool isPlaying(uint32_t handle) const;

    uint32_t playSpeechFile(const std::string& fileName, int reserved, int slot);
    // Streams the phrase's words (wave names) on a slot without gaps; answers 0.
    uint32_t playPhrase(const std::vector<std::string>& waves, const std::string& voicePrefix, int slot);
    uint32_t playPhrase(const PhraseBuilder& phrase, const std::string& voicePrefix, int slot);
    bool stopSlot(int slot);
    bool setSpeechDisabled(bool disabled);
    bool speechDisabled() const { return _speechDisabled; }
    uint32_t slotHandle(int slot) const { return slot >= 0 && slot < kSlotCount ? _slots[size_t(slot)].handle : 0; }
    int slotChannel(int slot) const { return slot >= 0 && slot < kSlotCount ? _slots[size_t(slot)].channel : -1; }

    bool setListener(float x, float y, float z, float fx, float fy, float fz, float tx, float ty, float tz);
    bool setListenerVelocity(float x, float y, float z);
    void endFrame();
    bool setInsideView(bool inside);
    bool insideView() const { return _inside; }

    // The previous volume (of a muted group: the previous saved volume).
    float setGroupVolume(int group, float volume);
    bool muteGroup(int group);
    bool unmuteGroup(int group);
    bool isGroupMuted(int group) const;
    float groupVolume(int group) const;
    float slotVolume(int slot) const;

    // The preferences' mute switch (every channel muted) and processing switch.
    void setMute(bool on);
    void setProcessingDisabled(bool on) { _processingDisabled = on; }
    bool muted() const { return _mute; }
    bool processingDisabled() const { return _processingDisabled; }
    SoundUnit* soundUnit() const { return _soundUnit; }

    // Recent requests (the last 64 of each), read by tests and the log.
    const std::vector<uint32_t>& voicesPlayed() const { return _voices; }
    const std::vector<uint32_t>& voicesStopped() const { return _stopped; }
    const std::vector<int>& categoriesPlayed() const { return _categories; }
    int slotStops(int slot) const { return slot >= 0 && slot < kSlotCount ? _slotStops[size_t(slot)] : 0; }

private:
    struct Slot {
        uint32_t handle = 0;
        int channel = -1;
        float volume = 1.0f;
    };
    float eventVolume(const SoundProperties& p) const;
    std::string underFolder(const std::string& name) const;

    SoundUnit* _soundUnit;
    std::string _folder;
    std::unordered_map<uint32_t, SoundProperties> _props;
    std::unordered_map<int, int> _groupChannels;
    bool _volumesChanged = false, _forceVolume = true, _inside = false;
    std::array<Slot, kSlotCount> _slots{};
    bool _allMuted = false;
    std::array<float, kGroupCount> _groupVolume;
    std::array<float, kGroupCount> _savedVolume;  // -1 while not muted
    bool _speechDisabled = false;
    bool _mute = false, _processingDisabled = false;
    std::vector<uint32_t> _voices, _stopped;
    std::vector<int> _categories;
    std::array<int, kSlotCount> _slotStops{};
};

extern SpeechManager* theSpeechManager;
