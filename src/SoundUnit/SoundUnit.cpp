#include "SoundUnit/SoundUnit.h"

#include <algorithm>

#include "kernel/FileHelpers.h"

SoundUnit* theSoundUnit = nullptr;

namespace {
float masterVolume = 0.5f;
}

float getMasterVolume() { return masterVolume; }
void setMasterVolume(float volume) { masterVolume = std::clamp(volume, 0.0f, 1.0f); }

SoundUnit::SoundUnit(int channels) : _channels(channels) {}
SoundUnit::~SoundUnit() { shutdown(); }

bool SoundUnit::init(int channels, void*) {
    _channels = channels;
    _initialized = true;
    return true;
}

int SoundUnit::loadMedia(const std::string& file, bool, bool) { return fileExists(file) ? ++_media : -1; }

int SoundUnit::play(int mediaId, const SoundPlayParams&, void*) {
    if (mediaId <= 0 || mediaId > _media) return -1;
    ++_plays;
    return 0;
}

float SoundUnit::getDuration(int) const { return 0.2f; }
int SoundUnit::playStream(const std::string&, const SoundPlayParams&, void*) { return -1; }
bool SoundUnit::isPlaying(int) const { return false; }
void SoundUnit::stop(int, int) {}
void SoundUnit::stopAllChannels() {}
void SoundUnit::shutdown() { _initialized = false; }
