// Force feedback through SDL_Haptic: microseconds become milliseconds, magnitudes of 0..10000
// become 0..32767, the gain 0..100. SDL has no device ROM effects, walls or square waves: those
// are accepted and recorded on the effect but not felt.
#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/input/ff.h"
#include "platform/input/input.h"

namespace plat::ff {

namespace {

// Rounds down, so anything under 1000 microseconds becomes 0. kInfinite is tested first because
// dividing it would give an ordinary finite length.
Uint32 ms(uint32_t us) { return us == kInfinite ? SDL_HAPTIC_INFINITY : us / 1000; }
// For SDL's 16-bit time fields. The clamp comes before the cast, so 70 seconds gives 65535 ms
// instead of wrapping to 4464.
Uint16 ms16(uint32_t us) { return Uint16(std::min<uint32_t>(us / 1000, 0xFFFF)); }
// Scales in 64 bits so that a large input cannot overflow before the clamp: 5000 gives 16383,
// 10000 gives 32767, and -20000 stops at -32767.
Sint16 level(int64_t v) { return Sint16(std::clamp<int64_t>(v * 32767 / 10000, -32767, 32767)); }
Uint16 ulevel(int64_t v) { return Uint16(std::clamp<int64_t>(v * 32767 / 10000, 0, 32767)); }

bool felt(Kind k) { return k != Kind::Rom && k != Kind::Wall && k != Kind::Square; }

// Fills e from d and returns false when there is nothing to hand to SDL: a kind without a case
// here, or a custom effect with no samples. For a custom effect e points into samples, so the
// caller has to keep that vector alive and unchanged for as long as SDL may use the effect.
bool toSdl(const EffectDesc& d, SDL_HapticEffect& e, std::vector<Uint16>& samples) {
    // SDL_HapticEffect is a union of the effect structs, so it is cleared whole: fields not set
    // below read as 0.
    SDL_memset(&e, 0, sizeof e);
    SDL_HapticDirection dir;
    SDL_memset(&dir, 0, sizeof dir);
    dir.type = d.polar ? SDL_HAPTIC_POLAR : SDL_HAPTIC_CARTESIAN;
    dir.dir[0] = d.direction[0];
    dir.dir[1] = d.direction[1];
    switch (d.kind) {
        case Kind::Sine:
        case Kind::Triangle:
        case Kind::SawtoothUp:
        case Kind::SawtoothDown: {
            e.type = d.kind == Kind::Sine         ? SDL_HAPTIC_SINE
                     : d.kind == Kind::Triangle   ? SDL_HAPTIC_TRIANGLE
                     : d.kind == Kind::SawtoothUp ? SDL_HAPTIC_SAWTOOTHUP
                                                  : SDL_HAPTIC_SAWTOOTHDOWN;
            SDL_HapticPeriodic& p = e.periodic;
            p.direction = dir;
            p.length = ms(d.duration);
            p.period = ms16(d.period);
            p.magnitude = level(d.magnitude);
            p.offset = level(d.offset);
            // SDL takes the phase in hundredths of a degree; the remainder keeps it within one
            // turn, so 45000 becomes 9000.
            p.phase = Uint16(d.phase % 36000);
            p.attack_length = ms16(d.envelope.attackTime);
            p.attack_level = ulevel(d.envelope.attackLevel);
            p.fade_length = ms16(d.envelope.fadeTime);
            p.fade_level = ulevel(d.envelope.fadeLevel);
            p.button = Uint16(d.triggerButton < 0 ? 0 : d.triggerButton);
            return true;
        }
        case Kind::Spring:
        case Kind::Inertia:
        case Kind::Damper:
        case Kind::Friction: {
            e.type = d.kind == Kind::Spring    ? SDL_HAPTIC_SPRING
                     : d.kind == Kind::Inertia ? SDL_HAPTIC_INERTIA
                     : d.kind == Kind::Damper  ? SDL_HAPTIC_DAMPER
                                               : SDL_HAPTIC_FRICTION;
            SDL_HapticCondition& c = e.condition;
            c.direction = dir;
            c.length = ms(d.duration);
            // SDL's condition arrays hold three axes: conditions beyond the third are dropped, and
            // axes without one stay 0.
            for (size_t a = 0; a < d.conditions.size() && a < 3; ++a) {
                const Condition& k = d.conditions[a];
                // SDL saturations span 0 to 65535 while coefficients stop at 32767, hence the
                // doubling: 10000 gives 65534, which still fits a Uint16.
                c.right_sat[a] = ulevel(k.positiveSaturation) * 2;
                c.left_sat[a] = ulevel(k.negativeSaturation) * 2;
                c.right_coeff[a] = level(k.positiveCoefficient);
                c.left_coeff[a] = level(k.negativeCoefficient);
                c.deadband[a] = ulevel(k.deadBand);
                c.center[a] = level(k.offset);
            }
            return true;
        }
        case Kind::Custom: {
            e.type = SDL_HAPTIC_CUSTOM;
            samples.clear();
            for (int32_t s : d.samples) samples.push_back(Uint16(level(s)));
            if (samples.empty()) return false;
            SDL_HapticCustom& c = e.custom;
            c.direction = dir;
            c.length = ms(d.duration);
            c.channels = 1;
            // A customSamplePeriod of 0 counts as unset and falls back to samplePeriod.
            c.period = ms16(d.customSamplePeriod ? d.customSamplePeriod : d.samplePeriod);
            c.samples = Uint16(samples.size());
            c.data = samples.data();
            return true;
        }
        default: return false;
    }
}

class SdlHapticDevice;

// One effect: its parameters are kept here, and _id names its copy on the device, -1 while there
// is none. The parameters survive unload(), so start() can download the effect again. The
// SDL_Haptic is borrowed and has to stay open until the effect is destroyed.
class SdlEffect : public Effect {
public:
    SdlEffect(SDL_Haptic* h, const EffectDesc& d) : _haptic(h), _desc(d) {}
    ~SdlEffect() override { unload(); }
    int32_t setParameters(const EffectDesc& d) override {
        // Stored even when nothing is on the device yet; the next download() then sends the new
        // values.
        _desc = d;
        if (_id < 0) return 0;
        SDL_HapticEffect e;
        if (!toSdl(_desc, e, _samples)) return 0;
        return SDL_HapticUpdateEffect(_haptic, _id, &e) == 0 ? 0 : plat::input::Failed;
    }
    int32_t download() override {
        // An effect that is not felt reports success without reaching SDL, and a repeated download
        // keeps the id it has instead of taking a second slot.
        if (!felt(_desc.kind) || _id >= 0) return 0;
        SDL_HapticEffect e;
        if (!toSdl(_desc, e, _samples)) return 0;
        _id = SDL_HapticNewEffect(_haptic, &e);
        return _id >= 0 ? 0 : plat::input::Failed;
    }
    int32_t start(uint32_t iterations, uint32_t) override {
        if (!felt(_desc.kind)) return 0;
        // Downloads on demand, so an effect may be started straight after createEffect() or after
        // reset().
        if (_id < 0 && download() != 0) return plat::input::Failed;
        return SDL_HapticRunEffect(_haptic, _id, iterations) == 0 ? 0 : plat::input::Failed;
    }
    int32_t stop() override {
        if (_id < 0) return 0;
        return SDL_HapticStopEffect(_haptic, _id) == 0 ? 0 : plat::input::Failed;
    }
    int32_t unload() override {
        if (_id >= 0) SDL_HapticDestroyEffect(_haptic, _id);
        _id = -1;
        return 0;
    }
    const EffectDesc& desc() const override { return _desc; }
    void forget() { _id = -1; }

private:
    SDL_Haptic* _haptic;
    EffectDesc _desc;
    int _id = -1;
    std::vector<Uint16> _samples;
};

// Owns the SDL_Haptic and the effects made on it. Callers hold plain Effect pointers, which stay
// valid until destroyEffect() or the end of the device.
class SdlHapticDevice : public Device {
public:
    SdlHapticDevice(SDL_Haptic* h, std::string name) : _haptic(h), _name(std::move(name)) {}
    ~SdlHapticDevice() override {
        // Effects destroy their SDL side through _haptic, so they have to go before it is closed;
        // left to the member destructors they would go after.
        _effects.clear();
        SDL_HapticClose(_haptic);
    }
    int32_t createEffect(const EffectDesc& d, Effect*& out) override {
        // Held by unique_ptr so that the address given out does not move when the vector grows.
        _effects.push_back(std::make_unique<SdlEffect>(_haptic, d));
        out = _effects.back().get();
        return 0;
    }
    void destroyEffect(Effect* e) override {
        _effects.erase(std::remove_if(_effects.begin(), _effects.end(),
                                      [&](const std::unique_ptr<SdlEffect>& p) { return p.get() == e; }),
                       _effects.end());
    }
    int32_t reset() override {
        SDL_HapticStopAll(_haptic);
        // Only the device copies go: the effect objects and their parameters remain usable.
        for (auto& e : _effects) e->unload();
        return 0;
    }
    int32_t setGain(uint32_t gain) override {
        // A device without gain control counts as success, so callers need not ask first.
        if (!(SDL_HapticQuery(_haptic) & SDL_HAPTIC_GAIN)) return 0;
        return SDL_HapticSetGain(_haptic, int(std::min<uint32_t>(gain, 10000) / 100)) == 0 ? 0 : plat::input::Failed;
    }
    int32_t setAutocenter(bool on) override {
        if (!(SDL_HapticQuery(_haptic) & SDL_HAPTIC_AUTOCENTER)) return 0;
        return SDL_HapticSetAutocenter(_haptic, on ? 100 : 0) == 0 ? 0 : plat::input::Failed;
    }
    std::string name() const override { return _name; }

private:
    SDL_Haptic* _haptic;
    std::string _name;
    std::vector<std::unique_ptr<SdlEffect>> _effects;
};

}  // namespace

// Returns null for a null joystick, one without haptics, or one whose haptic fails to open. The
// joystick stays the caller's, who has to destroy the device before closing it.
std::unique_ptr<Device> openSdlHaptic(void* joystick) {
    SDL_Joystick* j = static_cast<SDL_Joystick*>(joystick);
    if (!j || SDL_JoystickIsHaptic(j) != SDL_TRUE) return nullptr;
    SDL_Haptic* h = SDL_HapticOpenFromJoystick(j);
    if (!h) return nullptr;
    const char* n = SDL_JoystickName(j);
    return std::make_unique<SdlHapticDevice>(h, n ? n : "");
}

}  // namespace plat::ff
