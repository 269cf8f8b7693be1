#pragma once
// Force feedback: effects described in the joystick's units (microseconds, 0xFFFFFFFF infinite;
// directions in 1/100 degree; magnitudes, coefficients, levels and gains 0..10000), created on a
// device, downloaded, started, stopped and unloaded. Backends: SDL_Haptic, a recording device
// for tests, and our own effects project files read by name.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::ff {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum class Kind {
    Sine,
    Square,
    Triangle,
    SawtoothUp,
    SawtoothDown,
    Spring,
    Inertia,
    Damper,
    Friction,
    Custom,
    Rom,   // a device effect named by its GUID
    Wall,  // a device effect with a 20-byte parameter record
};
const char* kindName(Kind k);

struct Envelope {
    uint32_t attackLevel = 0, attackTime = 0, fadeLevel = 0, fadeTime = 0;
};

struct Condition {
    int32_t offset = 0, positiveCoefficient = 0, negativeCoefficient = 0;
    uint32_t positiveSaturation = 10000, negativeSaturation = 10000;
    int32_t deadBand = 0;
};

struct EffectDesc {
    Kind kind = Kind::Sine;
    uint32_t duration = kInfinite;
    uint32_t samplePeriod = 10000;
    uint32_t gain = 10000;
    int32_t triggerButton = -1;  // -1 none, else the button's data offset
    bool polar = true;
    int32_t direction[2] = {0, 0};
    bool hasEnvelope = false;
    Envelope envelope;
    // periodic
    uint32_t magnitude = 0, period = 0, phase = 0;
    int32_t offset = 0;
    // conditions: one per axis used
    std::vector<Condition> conditions;
    // custom force
    std::vector<int32_t> samples;
    uint32_t customSamplePeriod = 0;
    // ROM and wall
    std::string guid;
    std::vector<int32_t> record;
};

class Effect {
public:
    virtual ~Effect() = default;
    virtual int32_t setParameters(const EffectDesc& d) = 0;
    virtual int32_t download() = 0;
    virtual int32_t start(uint32_t iterations, uint32_t flags) = 0;
    virtual int32_t stop() = 0;
    virtual int32_t unload() = 0;
    virtual const EffectDesc& desc() const = 0;
};

class Device {
public:
    virtual ~Device() = default;
    // The effect belongs to the device; null with a failure code when it cannot be made.
    virtual int32_t createEffect(const EffectDesc& d, Effect*& out) = 0;
    // Unloads and frees one of the device's effects; the pointer is dead afterwards.
    virtual void destroyEffect(Effect* e) = 0;
    virtual int32_t reset() = 0;  // stops and unloads everything
    virtual int32_t setGain(uint32_t gain) = 0;
    virtual int32_t setAutocenter(bool on) = 0;
    virtual std::string name() const = 0;
};

// The recording device: every call becomes a line of its log; each call can be made to fail.
class RecordingDevice : public Device {
public:
    explicit RecordingDevice(std::string name = "Recording FF");
    ~RecordingDevice() override;
    int32_t createEffect(const EffectDesc& d, Effect*& out) override;
    void destroyEffect(Effect* e) override;
    int32_t reset() override;
    int32_t setGain(uint32_t gain) override;
    int32_t setAutocenter(bool on) override;
    std::string name() const override { return _name; }

    // Lines like "create Sine", "start Sine 1", "stop Rom", "unload Custom", "reset", "gain 10000".
    const std::vector<std::string>& log() const { return _log; }
    void clearLog() { _log.clear(); }
    // Calls whose first word is listed fail ("create", "start", "reset", "gain", "autocenter", ...).
    void failCalls(std::vector<std::string> words) { _fail = std::move(words); }
    bool fails(const std::string& word) const;
    void record(std::string line) { _log.push_back(std::move(line)); }
    // How many lines start with the text.
    int count(const std::string& prefix) const;
    int liveEffects() const { return int(_effects.size()); }
    // Every effect described to the device, in order of creation.
    const std::vector<EffectDesc>& described() const { return _described; }

private:
    std::string _name;
    std::vector<std::string> _log;
    std::vector<std::string> _fail;
    std::vector<EffectDesc> _described;
    std::vector<std::unique_ptr<Effect>> _effects;
};

// The effects project: named objects, each a list of effects. Text, one object per section:
//   [Attack]
//   effect = sine duration=2000000 period=300000 direction=9000 magnitude=10000 fade_time=2000000
// Keys of an effect line: duration, period, direction, direction2, magnitude, offset, phase,
// gain, sample_period, attack_level, attack_time, fade_level, fade_time, coefficient, coefficient_y,
// offset_y, guid, samples (comma separated), record (comma separated), trigger.
class Project {
public:
    // Empty (no objects) when the file is missing or unreadable; malformed lines are skipped.
    static Project load(const std::string& path);
    static Project parse(const std::string& text);
    bool empty() const { return _objects.empty(); }
    const std::vector<EffectDesc>* object(const std::string& name) const;
    // Creates the object's effects on the device; empty when the object is unknown or one fails.
    std::vector<Effect*> createEffects(Device& device, const std::string& name) const;
    size_t objectCount() const { return _objects.size(); }

private:
    std::map<std::string, std::vector<EffectDesc>> _objects;
};

// SDL_Haptic of the SDL joystick with that index, or null when it has none.
std::unique_ptr<Device> openSdlHaptic(void* sdlJoystick);

}  // namespace plat::ff
