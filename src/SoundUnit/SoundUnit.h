#pragma once
// The sound unit: channels, media and streams played on the audio device. Until the audio
// device is built it is a null sink: media load, play and stop answer as if silent sounds
// played, and the speakers' master volume is a process-wide value (0.5 at start).
#include <string>

struct SoundPlayParams {
    unsigned flags = 0;
    int second = 0;
    float volume = 1.0f;
    float rate = 1.0f;
    int sixth = 0;
    float nearDistance = 0.0f, farDistance = 0.0f;
    int last = 0;
};

class SoundUnit {
public:
    explicit SoundUnit(int channels);
    ~SoundUnit();
    SoundUnit(const SoundUnit&) = delete;
    SoundUnit& operator=(const SoundUnit&) = delete;

    bool init(int channels, void* window);
    bool isInitialized() const { return _initialized; }
    // A media id, or -1 when the file cannot be read.
    int loadMedia(const std::string& file, bool is3D, bool cache);
    // A channel handle, or -1 for an unknown media id.
    int play(int mediaId, const SoundPlayParams& params, void* unused);
    // The media's length in seconds; 0.2 when unknown.
    float getDuration(int mediaId) const;
    int playStream(const std::string& file, const SoundPlayParams& params, void* unused);
    bool isPlaying(int id) const;
    void stop(int id, int fadeMs);
    void stopAllChannels();
    void shutdown();
    int channelCount() const { return _channels; }
    int playCount() const { return _plays; }

private:
    int _channels;
    bool _initialized = false;
    int _media = 0;
    int _plays = 0;
};

extern SoundUnit* theSoundUnit;

// The speakers' master volume, 0 to 1.
float getMasterVolume();
void setMasterVolume(float volume);
