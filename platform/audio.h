#pragma once
// Sound output: one device with sound buffers that a software mixer plays. The desktop mixes
// into an SDL2 audio device; headless and test runs mix into a null sink whose cursors move
// only when told to (advance), which records the mix. Volumes are hundredths of a decibel
// (-10000..0), frequencies 100..100000 Hz, pans -10000..10000; every call answers kOk or an
// error code, never anything else that counts as success.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::audio {

// Result codes of the device calls.
enum Result : int32_t {
    kOk = 0,
    kErrUnsupported = int32_t(0x80004001u),
    kErrGeneric = int32_t(0x80004005u),
    kErrNoAggregation = int32_t(0x80040110u),
    kErrOutOfMemory = int32_t(0x8007000Eu),
    kErrInvalidParam = int32_t(0x80070057u),
    kErrAllocated = int32_t(0x8878000Au),
    kErrControlUnavail = int32_t(0x8878001Eu),
    kErrInvalidCall = int32_t(0x88780032u),
    kErrPrioLevelNeeded = int32_t(0x88780046u),
    kErrBadFormat = int32_t(0x88780064u),
    kErrNoDriver = int32_t(0x88780078u),
    kErrAlreadyInitialized = int32_t(0x88780082u),
    kErrBufferLost = int32_t(0x88780096u),
    kErrOtherAppHasPrio = int32_t(0x887800A0u),
    kErrUninitialized = int32_t(0x887800AAu),
};

// PCM format of a buffer or a file.
struct Format {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint32_t bytesPerSecond = 44100;
    uint16_t align = 2;
    uint16_t bits = 16;
};
Format pcm(uint32_t rate, uint16_t channels, uint16_t bits);

enum BufferFlags : uint32_t {
    kStatic = 0x2,
    kSoftware = 0x8,
    kCtrl3D = 0x10,
    kCtrlFrequency = 0x20,
    kCtrlPan = 0x40,
    kCtrlVolume = 0x80,
    kCtrlNotify = 0x100,
    kPrecisePosition = 0x10000,
    kMuteAtMaxDistance = 0x20000,
};

constexpr int32_t kVolumeMin = -10000;
constexpr uint32_t kNotifyAtStop = 0xFFFFFFFFu;

// An event the mixer signals at a notification position. Waiting on events through waitAny
// lets the null sink know when the threads it woke have done their work.
class Signal {
public:
    explicit Signal(bool manualReset = false, bool initiallySet = false);
    void set();
    void reset();
    bool isSet() const;

private:
    friend int waitAny(Signal* const* signals, int n, uint32_t ms);
    friend struct Sync;
    bool manual_;
    bool set_;
};
// Index of the first set signal (auto-reset ones are consumed), -1 on time-out. ms
// 0xFFFFFFFF waits without end. The calling thread counts as a worker of the null sink
// from its first wait until it calls workerDone.
int waitAny(Signal* const* signals, int n, uint32_t ms);
void workerDone();

struct Notification {
    uint32_t offset;  // byte offset in the buffer, or kNotifyAtStop
    Signal* signal;
};

class Device;

// One sound buffer: a block of PCM data with its own cursor, volume, rate, pan and 3D place.
// Duplicates share the data.
class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    uint32_t size() const { return size_; }
    const Format& format() const { return format_; }
    uint32_t flags() const { return flags_; }

    // One or two parts across the wrap; the data written reaches the buffer at unlock.
    int32_t lock(uint32_t offset, uint32_t length, void** part1, uint32_t* len1, void** part2, uint32_t* len2);
    int32_t unlock(void* part1, uint32_t len1, void* part2, uint32_t len2);
    int32_t play(bool looping);
    int32_t stop();
    bool isPlaying() const;
    int32_t getPosition(uint32_t* playCursor) const;
    int32_t setPosition(uint32_t playCursor);
    int32_t setVolume(int32_t hundredthsDb);
    int32_t getVolume(int32_t* hundredthsDb) const;
    int32_t setFrequency(uint32_t hz);  // 0 = the format's rate
    int32_t getFrequency(uint32_t* hz) const;
    int32_t setPan(int32_t pan);
    int32_t setNotifications(const std::vector<Notification>& positions);
    // 3D (device axes, relative to the listener); kErrControlUnavail without kCtrl3D.
    int32_t set3DPosition(float x, float y, float z);
    int32_t get3DPosition(float* x, float* y, float* z) const;
    int32_t set3DVelocity(float x, float y, float z);
    int32_t setMinDistance(float d);
    int32_t setMaxDistance(float d);
    int32_t setConeAngles(uint32_t inside, uint32_t outside);
    int32_t setConeOrientation(float x, float y, float z);
    float minDistance() const;
    float maxDistance() const;
    // A buffer sharing this one's data with its own cursor and volume; null when refused.
    std::unique_ptr<Buffer> duplicate();

private:
    friend class Device;
    friend struct Mixer;
    Buffer(Device* device, const Format& format, uint32_t size, uint32_t flags, std::shared_ptr<std::vector<uint8_t>> data);
    Device* device_;
    Format format_;
    uint32_t size_;
    uint32_t flags_;
    std::shared_ptr<std::vector<uint8_t>> data_;
    std::vector<uint8_t> staging_;
    // Mixer state, guarded by the device lock.
    bool playing_ = false, looping_ = false;
    uint64_t cursor_ = 0;  // source frames, 32.32 fixed point
    int32_t volume_ = 0;
    uint32_t frequency_ = 0;
    int32_t pan_ = 0;
    float pos_[3] = {0, 0, 0}, vel_[3] = {0, 0, 0};
    float minDistance_ = 1.0f, maxDistance_ = 1e9f;
    std::vector<Notification> notify_;
};

// Which backend the device runs on.
enum class Backend { None, Null, Sdl };

class Device {
public:
    // Opens the device: SDL on the desktop profile (the null sink when it has no audio
    // device), the null sink under headless and test. Null when the device is already open.
    static Device* open();
    static Device* current();
    static void close();
    ~Device();

    Backend backend() const { return backend_; }
    // The rate the mixer writes (22050 on the null sink).
    uint32_t rate() const { return rate_; }

    // A buffer of the format and size; null (and *result set) when the format is not PCM
    // 8/16-bit mono or stereo or the size is 0.
    std::unique_ptr<Buffer> createBuffer(const Format& format, uint32_t size, uint32_t flags, int32_t* result = nullptr);

    // Listener (device axes).
    int32_t setListenerOrientation(const float front[3], const float top[3]);
    int32_t setListenerPosition(float x, float y, float z);
    int32_t setListenerVelocity(float x, float y, float z);
    int32_t setDopplerFactor(float factor);
    float dopplerFactor() const;

    // Mixes frames of S16 stereo at the device rate into out (no allocation).
    void mix(int16_t* out, uint32_t frames);

    // Null sink: moves every cursor on by ms of audio, firing notifications, after the
    // woken workers have finished; returns once they have refilled.
    void advance(uint32_t ms);
    // The null sink's recorded mix (S16 stereo), the last minute at most, and the frame
    // number of its first sample.
    std::vector<int16_t> recorded(uint64_t* firstFrame = nullptr) const;
    uint64_t framesMixed() const;
    void clearRecording();

    // Registered buffers (for the mixer).
    void attach(Buffer* b);
    void detach(Buffer* b);

    struct State;
    State* state() const { return st_.get(); }

private:
    Device();
    Backend backend_ = Backend::None;
    uint32_t rate_ = 22050;
    std::unique_ptr<State> st_;
};

// Waits until the threads woken through waitAny are waiting again (used by advance).
void settleWorkers();

// The mixer's master gain, 0..65535 (get answers 0..1).
float getMasterVolume();
bool setMasterVolume(float volume);
uint16_t masterGainRaw();

// The name of a result code ("DSERR_…"), "Unknown HRESULT" for others.
const char* resultName(int32_t code);

}  // namespace plat::audio
