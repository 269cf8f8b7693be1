#pragma once
// Voice events, phrases and the sound groups of the simulation, played on the sound unit.
#include <array>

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
    bool isGroupMuted(int group) const;
    float groupVolume(int group) const;
    float slotVolume(int slot) const;
    SoundUnit* soundUnit() const { return _soundUnit; }

private:
    SoundUnit* _soundUnit;
    std::array<float, kGroupCount> _groupVolume;
    std::array<float, kGroupCount> _savedVolume;  // -1 while not muted
    std::array<float, kSlotCount> _slotVolume;
};

extern SpeechManager* theSpeechManager;
