#pragma once
// Voice events, phrases and the sound groups of the simulation, played on the sound unit.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SoundUnit;

class SpeechManager {
public:
    static constexpr int kGroupCount = 5;
    static constexpr int kSlotCount = 3;

    explicit SpeechManager(SoundUnit* soundUnit);
    ~SpeechManager();
    SpeechManager(const SpeechManager&) = delete;
    SpeechManager& operator=(const SpeechManager&) = delete;

    // Mission start: slot volumes from [Sound] "Channel%02dVolume", groups 0 to 4 unmuted.
    void startMission();
    void endMission();
    void pauseAll();
    void resumeAll();

    // False when the group is already muted; otherwise saves its volume and sets it to 0.
    bool muteGroup(int group);
    // False when the group is not muted; otherwise restores the saved volume.
    bool unmuteGroup(int group);
    // Plays a voice event (category, group and index packed in the id); the play handle, or 0
    // when nothing plays.
    uint32_t playVoice(uint32_t soundId);
    // Stops the voice of a play handle; 0 does nothing.
    void stopVoice(uint32_t handle);
    const std::vector<uint32_t>& voicesStopped() const { return _stopped; }
    // Plays the voice event of a category (44 touchdown, 40 gear collapse, 15 turned back at
    // the terrain's edge) with its argument.
    void playVoiceCategory(int category, int argument);
    // The categories played, newest last (the last 64).
    const std::vector<int>& categoriesPlayed() const { return _categories; }
    // Stops the voice slot 0..2.
    void stopSlot(int slot);
    const std::vector<uint32_t>& voicesPlayed() const { return _voices; }
    int slotStops(int slot) const { return slot >= 0 && slot < kSlotCount ? _slotStops[slot] : 0; }

    // The preferences' volumes (0..1) of groups 1..4, mute and processing switches.
    void setGroupVolume(int group, float volume);
    void setMute(bool on) { _mute = on; }
    void setProcessingDisabled(bool on) { _processingDisabled = on; }
    bool muted() const { return _mute; }
    bool processingDisabled() const { return _processingDisabled; }
    bool isGroupMuted(int group) const;
    float groupVolume(int group) const;
    float slotVolume(int slot) const;
    SoundUnit* soundUnit() const { return _soundUnit; }
    // The folder of the voice phrases (the sound files path); false when it does not exist.
    bool load(const std::string& folder);
    const std::string& phraseFolder() const { return _phraseFolder; }

private:
    SoundUnit* _soundUnit;
    std::string _phraseFolder;
    std::array<float, kGroupCount> _groupVolume;
    std::array<float, kGroupCount> _savedVolume;  // -1 while not muted
    std::array<float, kSlotCount> _slotVolume;
    std::vector<uint32_t> _voices;
    std::vector<uint32_t> _stopped;
    uint32_t _nextHandle = 1;
    std::vector<int> _categories;
    std::array<int, kSlotCount> _slotStops{};
    bool _mute = false, _processingDisabled = false;
};

extern SpeechManager* theSpeechManager;
