#include "SoundUnit/SpeechManager.h"

#include "kernel/SimSettings.h"
#include <string>

#include "platform/crt.h"
#include "platform/fs.h"

SpeechManager* theSpeechManager = nullptr;

namespace {
bool validGroup(int group) { return group >= 0 && group < SpeechManager::kGroupCount; }
}  // namespace

SpeechManager::SpeechManager(SoundUnit* soundUnit) : _soundUnit(soundUnit) {
    _groupVolume.fill(1.0f);
    _savedVolume.fill(-1.0f);
    _slotVolume.fill(1.0f);
}

SpeechManager::~SpeechManager() = default;

void SpeechManager::startMission() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        std::string key = plat::crt::format("Channel%02dVolume", slot);
        _slotVolume[slot] = readSimSettingFloat("Sound", key.c_str(), 1.0f);
    }
    for (int g = 0; g < kGroupCount; ++g) unmuteGroup(g);
}

void SpeechManager::endMission() {}
void SpeechManager::pauseAll() {}
void SpeechManager::resumeAll() {}

bool SpeechManager::muteGroup(int group) {
    if (!validGroup(group) || _savedVolume[group] >= 0.0f) return false;
    _savedVolume[group] = _groupVolume[group];
    _groupVolume[group] = 0.0f;
    return true;
}

bool SpeechManager::unmuteGroup(int group) {
    if (!validGroup(group) || _savedVolume[group] < 0.0f) return false;
    _groupVolume[group] = _savedVolume[group];
    _savedVolume[group] = -1.0f;
    return true;
}

bool SpeechManager::isGroupMuted(int group) const { return validGroup(group) && _savedVolume[group] >= 0.0f; }
float SpeechManager::groupVolume(int group) const { return validGroup(group) ? _groupVolume[group] : 0.0f; }
float SpeechManager::slotVolume(int slot) const { return slot >= 0 && slot < kSlotCount ? _slotVolume[slot] : 0.0f; }

uint32_t SpeechManager::playVoice(uint32_t soundId) {
    if (_voices.size() >= 64) _voices.erase(_voices.begin());
    _voices.push_back(soundId);
    const uint32_t handle = _nextHandle++;
    if (_nextHandle == 0) _nextHandle = 1;
    return handle;
}

void SpeechManager::stopVoice(uint32_t handle) {
    if (handle == 0) return;
    if (_stopped.size() >= 64) _stopped.erase(_stopped.begin());
    _stopped.push_back(handle);
}

void SpeechManager::playVoiceCategory(int category, int) {
    if (_categories.size() >= 64) _categories.erase(_categories.begin());
    _categories.push_back(category);
}

void SpeechManager::stopSlot(int slot) {
    if (slot >= 0 && slot < kSlotCount) ++_slotStops[static_cast<size_t>(slot)];
}

bool SpeechManager::load(const std::string& folder) {
    _phraseFolder = folder;
    return plat::fs::isDirectory(folder);
}

void SpeechManager::setGroupVolume(int group, float volume) {
    if (group < 0 || group >= kGroupCount) return;
    // A muted group keeps the new volume for its unmute.
    if (_savedVolume[size_t(group)] >= 0.0f) _savedVolume[size_t(group)] = volume;
    else _groupVolume[size_t(group)] = volume;
}
