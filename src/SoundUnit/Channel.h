#pragma once
// One voice of the sound unit: a device buffer playing one media at a time. Static mode plays
// a duplicate of a static media's buffer, then the next media of its play list. Stream mode
// owns a looping buffer of three seconds that a thread of its own refills one second at a
// time, and (on a streaming reservation) a queue of wave files that follow without a gap.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SoundUnit/Media.h"
#include "platform/audio.h"

class ChannelFader;

// The message a channel posts when a stream's data has ended (window 0: none).
struct SoundNotify {
    uintptr_t window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// What a channel is started with (built by the sound unit).
struct ChannelRequest {
    bool threeD = false;
    bool once = true;
    float loopStart = 0.0f;
    float reserved = 1.0f;
    int attenuation = 0;
    float frequencyFactor = 1.0f;
    float position[3] = {0, 0, 0};  // device axes, relative to the listener
    float minDistance = 100.0f;
    float maxDistance = 300.0f;
    int bufferMode = 1;  // 0 stream, 1 static
    bool release = false;
};

class Channel {
public:
    enum State { kIdle = 0, kPlaying = 1, kPaused = 2 };
    enum Reservation { kFree = 0, kStaticReserved = 1, kStreamReserved = 2 };
    static constexpr int kQueueCapacity = 100;
    static constexpr size_t kMaxQueuedName = 127;

    Channel();
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool reserve(bool streaming);
    void unreserve();
    bool start(Media* media, const ChannelRequest& request, bool allMuted, const SoundNotify* notify);
    bool playFile(const std::string& fileName, const ChannelRequest& request, bool allMuted, const SoundNotify* notify);
    bool stop(int fadeMs);
    bool pause();
    bool resume();
    bool mute();
    bool unmute();
    void poll();

    bool setAttenuation(int hundredthsDb);
    int deviceVolume() const;
    bool setFrequencyHz(uint32_t hz);
    bool setFrequencyFactor(float factor);
    bool setPosition(const float p[3]);
    bool getPosition(float p[3]) const;
    bool setVelocity(const float v[3]);
    bool setConeOrientation(const float v[3]);
    bool setConeAngles(uint32_t inside, uint32_t outside);
    bool setMinDistance(float d);
    bool setMaxDistance(float d);
    float frequencyFactor() const { return _frequencyFactor; }
    float maxDistance() const { return _maxDistance; }

    bool isFree();
    bool isBusy();
    bool isReserved() const { return _reservation != kFree; }
    bool isPlaying() const;
    Media* currentMedia() const;
    int currentMediaId() const;

    int handle() const { return _handle; }
    void setHandle(int h) { _handle = h; }
    int state() const { return _state; }
    int reservation() const { return _reservation; }
    bool is3D() const { return _threeD; }
    int bufferMode() const { return _bufferMode; }
    bool muted() const { return _muted; }
    bool repositioned() const { return _repositioned; }
    void clearRepositioned() { _repositioned = false; }
    int attenuation() const { return _attenuation.load(); }
    // Counts of what the stream thread did, for tests and the log.
    int notifiesPosted() const { return _notifies.load(); }
    int thirdsPlayed() const { return _thirds.load(); }
    bool streamDone() const;
    size_t queuedFiles() const;
    const ChannelFader* fader() const { return _fader.get(); }
    // The fader's end (from its thread).
    void markFadeDone() { _fadeDone = true; }

private:
    void applyRequest(const ChannelRequest& r);
    bool prepare();
    void beginPlayback(bool muteNow);
    void release();
    void clearPlayList();
    bool createStreaming(const plat::audio::Format& format);
    void destroyStreaming();
    void streamThread();
    int streamUntilEnd();
    bool fillFrom(uint32_t offset);
    void checkStreamEnd();
    bool queueFile(const std::string& fileName);
    uint8_t silenceByte() const;
    uint32_t bufferFlags(bool stream) const;

    int _handle = 0;
    std::vector<Media*> _playList;
    size_t _current = 0;
    std::atomic<int> _state{kIdle};
    std::unique_ptr<ChannelFader> _fader;
    std::atomic<bool> _fadeDone{false};
    int _reservation = kFree;
    bool _threeD = false;
    bool _once = true;
    int _savedVolume = 0;
    bool _muted = false;
    std::unique_ptr<plat::audio::Buffer> _buffer;
    std::atomic<int> _attenuation{0};
    float _frequencyFactor = 1.0f;
    int _bufferMode = 1;
    uint32_t _third = 0;
    // Stream thread hand-overs.
    plat::audio::Signal _thirdPlayed{false, false}, _stopped{false, false}, _fileQueued{false, false};
    plat::audio::Signal _start{false, false}, _quit{false, false}, _running{true, false};
    plat::audio::Signal _pauseAck{false, false};
    std::atomic<bool> _pauseWanted{false};
    mutable std::mutex _lock;  // stream counters, file queue, media and notify block
    uint32_t _writeCursor = 0, _playedBytes = 0, _lastPlayCursor = 0, _bytesWritten = 0;
    bool _silence = false, _done = false;
    bool _release = false;
    std::atomic<bool> _stopRequested{false};
    std::unique_ptr<Media> _ownMedia;
    std::vector<std::string> _queue;
    size_t _queueRead = 0;
    std::thread _thread;
    std::atomic<bool> _threadPlaying{false}, _starting{false}, _startPending{false}, _quitting{false};
    float _position[3] = {0, 0, 0};
    float _maxDistance = 300.0f, _minDistance = 100.0f;
    SoundNotify _notify;
    bool _repositioned = false;
    uint32_t _pauseCursor = 0;
    float _loopStart = 0.0f;
    std::atomic<int> _notifies{0};
    std::atomic<int> _thirds{0};
};
