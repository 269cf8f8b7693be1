#pragma once
// The program's one audio output: the device with its listener, a fixed table of loaded media
// and a fixed pool of channels. Media ids and play handles count from 1; 0 means failure. While
// the unit is not initialised (no device, or [Primary] "Init"=0 in Sounds.ibx) every load and
// play answers 0 and the program runs silently.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SoundUnit/Channel.h"
#include "SoundUnit/Media.h"

// The public parameters of a play request.
struct PlaybackParams {
    int once = 1;
    float loopStart = 0.0f;
    float reserved = 0.0f;
    float volume = 1.0f;
    float frequencyFactor = 1.0f;
    int threeD = 0;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float minDistance = 100.0f;
    float maxDistance = 300.0f;
    int bufferMode = 1;  // 0 streamed, 1 static
};

class SoundUnit {
public:
    static constexpr int kMaxChannels = 100;
    struct CaptureFormat {
        int code;
        int supported;
    };

    explicit SoundUnit(int mediaCapacity);
    ~SoundUnit();
    SoundUnit(const SoundUnit&) = delete;
    SoundUnit& operator=(const SoundUnit&) = delete;

    bool init(int channelCount, void* window);
    bool shutdown();
    bool isInitialized() const { return _initialized; }
    bool getCaptureDevice(const void** deviceOrNull, const CaptureFormat** formats, int* count) const;

    // kind: 0 stream, 1 static buffer, 2 memory block (others are 0).
    int loadMedia(const std::string& fileName, bool threeD, int kind, int reserved = 0);
    bool unloadMedia(int mediaId);
    float getDuration(int mediaId) const;

    int play(int mediaId, const PlaybackParams* params, const SoundNotify* notify);
    int playFile(const std::string& fileName, const PlaybackParams* params, const SoundNotify* notify);
    int playOnChannel(int channelIndex, int mediaId, const PlaybackParams* params, const SoundNotify* notify);
    int streamOnChannel(int channelIndex, const std::string& fileName, const PlaybackParams* params);

    bool allocateChannel(int* channelIndex, bool streaming);
    bool releaseChannel(int channelIndex);

    bool stop(int handle, int fadeMs);
    bool setVolume(int handle, float volume);
    bool setFrequencyFactor(int handle, float factor);
    bool setMaxDistance(int handle, float distance);
    bool setSourcePosition(int handle, const float position[3], const float* coneOrientation);
    bool setSourceVelocity(int handle, const float velocity[3]);
    bool isPlaying(int handle);

    bool setListener(const float position[3], const float front[3], const float top[3]);
    bool setListenerVelocity(const float velocity[3]);
    void updateSourcePositions();

    bool stopAll();
    bool pauseAll();
    bool resumeAll();
    bool muteAll();
    bool unmuteAll();
    bool allMuted() const { return _allMuted; }

    // (volume - 1) x 5500, truncated: hundredths of a decibel.
    static int attenuationOf(float volume);

    int channelCount() const { return int(_channels.size()); }
    Channel* channel(int index) { return index >= 0 && index < int(_channels.size()) ? _channels[size_t(index)].get() : nullptr; }
    Media* media(int mediaId);
    const float* listenerPosition() const { return _listener; }
    int lastHandle() const { return _lastHandle; }
    // Headless runs: moves the null sink on to the program clock.
    void pumpNullSink();

private:
    Channel* channelOf(int handle);
    ChannelRequest buildRequest(const PlaybackParams* params, bool stream) const;
    bool createDevice();

    bool _initialized = false;
    void* _window = nullptr;
    std::array<CaptureFormat, 16> _capture{};
    float _listener[3] = {0, 0, 0};
    float _movement[3] = {0, 0, 0};
    std::vector<std::unique_ptr<Media>> _media;
    std::vector<std::unique_ptr<Channel>> _channels;
    int _lastMedia = 0;
    int _lastHandle = 0;
    bool _allMuted = false;
    bool _ownsDevice = false;
    uint32_t _pumpedAt = 0;
};

extern SoundUnit* theSoundUnit;

// The speakers' master volume, 0 to 1: the mixer's gain (0.5 when it cannot be read).
float getMasterVolume();
bool setMasterVolume(float volume);

// The device's name of a result code.
const char* directSoundErrorName(int32_t code);
