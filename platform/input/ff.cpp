/*
 * Implements a force feedback device that only writes a log, and the reader for effects project
 * files. A call on the device or one of its effects becomes a log line, and the list of failing
 * words decides whether it returns a failure code. On the file side, load reads the text, parse
 * splits it into sections and parseEffect turns one line into an EffectDesc. createEffects then
 * hands an object's descriptions to whichever Device it is given.
 */
#include "platform/input/ff.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/input/input.h"

namespace plat::ff {

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Sine: return "Sine";
        case Kind::Square: return "Square";
        case Kind::Triangle: return "Triangle";
        case Kind::SawtoothUp: return "SawtoothUp";
        case Kind::SawtoothDown: return "SawtoothDown";
        case Kind::Spring: return "Spring";
        case Kind::Inertia: return "Inertia";
        case Kind::Damper: return "Damper";
        case Kind::Friction: return "Friction";
        case Kind::Custom: return "Custom";
        case Kind::Rom: return "Rom";
        case Kind::Wall: return "Wall";
    }
    // Reached only for a value outside the enum, since the switch names each enumerator.
    return "?";
}

// --- recording device --------------------------------------------------------------------------

namespace {

class RecordedEffect : public Effect {
public:
    // The effect keeps a reference to the device that owns it, so it must not be used once that
    // device is gone.
    RecordedEffect(RecordingDevice& d, const EffectDesc& desc) : _device(d), _desc(desc) {}
    int32_t setParameters(const EffectDesc& d) override {
        // A refused change keeps the old description, and the log line names the old kind; an
        // accepted one is stored first, so its line names the new kind.
        if (_device.fails("parameters")) return call("parameters", plat::input::Failed);
        _desc = d;
        return call("parameters", 0);
    }
    int32_t download() override { return call("download", _device.fails("download") ? plat::input::Failed : 0); }
    int32_t start(uint32_t iterations, uint32_t) override {
        // Written out rather than sent through call(), because this line also carries the
        // iteration count, as in "start Sine 1 failed".
        _device.record(std::string("start ") + kindName(_desc.kind) + " " + std::to_string(iterations) +
                       (_device.fails("start") ? " failed" : ""));
        return _device.fails("start") ? plat::input::Failed : 0;
    }
    int32_t stop() override { return call("stop", _device.fails("stop") ? plat::input::Failed : 0); }
    int32_t unload() override { return call("unload", _device.fails("unload") ? plat::input::Failed : 0); }
    const EffectDesc& desc() const override { return _desc; }

private:
    int32_t call(const char* what, int32_t result) {
        _device.record(std::string(what) + " " + kindName(_desc.kind) + (result != 0 ? " failed" : ""));
        return result;
    }
    RecordingDevice& _device;
    EffectDesc _desc;
};

}  // namespace

RecordingDevice::RecordingDevice(std::string name) : _name(std::move(name)) {}
RecordingDevice::~RecordingDevice() = default;

bool RecordingDevice::fails(const std::string& word) const {
    // Whole words are compared, so a listed "start" does not make "stop" fail.
    return std::find(_fail.begin(), _fail.end(), word) != _fail.end();
}

int RecordingDevice::count(const std::string& prefix) const {
    // rfind with position 0 can match only at the start of the line. Failed calls count too:
    // "start Sine" matches both "start Sine 1" and "start Sine 1 failed".
    return int(std::count_if(_log.begin(), _log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

int32_t RecordingDevice::createEffect(const EffectDesc& d, Effect*& out) {
    // Cleared first, so a caller never sees a stale pointer after a failure.
    out = nullptr;
    if (fails("create")) {
        record(std::string("create ") + kindName(d.kind) + " failed");
        return plat::input::Failed;
    }
    record(std::string("create ") + kindName(d.kind));
    // Only successful creations are kept here, and the entry outlives destroyEffect, so
    // described() can be longer than liveEffects() says.
    _described.push_back(d);
    _effects.push_back(std::make_unique<RecordedEffect>(*this, d));
    out = _effects.back().get();
    return 0;
}

void RecordingDevice::destroyEffect(Effect* e) {
    auto it = std::find_if(_effects.begin(), _effects.end(), [&](const std::unique_ptr<Effect>& p) { return p.get() == e; });
    // A null, foreign or already destroyed pointer is ignored and leaves no log line.
    if (it == _effects.end()) return;
    // Logged before the erase, because the erase frees the effect whose kind is read here.
    record(std::string("destroy ") + kindName((*it)->desc().kind));
    _effects.erase(it);
}

int32_t RecordingDevice::reset() {
    // Only the log changes: the effect objects stay in the list and their pointers stay valid.
    record(fails("reset") ? "reset failed" : "reset");
    return fails("reset") ? plat::input::Failed : 0;
}

int32_t RecordingDevice::setGain(uint32_t gain) {
    record("gain " + std::to_string(gain) + (fails("gain") ? " failed" : ""));
    return fails("gain") ? plat::input::Failed : 0;
}

int32_t RecordingDevice::setAutocenter(bool on) {
    record(std::string("autocenter ") + (on ? "on" : "off") + (fails("autocenter") ? " failed" : ""));
    return fails("autocenter") ? plat::input::Failed : 0;
}

// --- project files -----------------------------------------------------------------------------

namespace {

// Matches the project file's lower-case spelling exactly, which differs from kindName's:
// "sawtooth_up" is found, "SawtoothUp" is not. k is left alone when nothing matches.
bool kindOf(const std::string& word, Kind& k) {
    static const std::pair<const char*, Kind> names[] = {
        {"sine", Kind::Sine},         {"square", Kind::Square},     {"triangle", Kind::Triangle},
        {"sawtooth_up", Kind::SawtoothUp}, {"sawtooth_down", Kind::SawtoothDown}, {"spring", Kind::Spring},
        {"inertia", Kind::Inertia},   {"damper", Kind::Damper},     {"friction", Kind::Friction},
        {"custom", Kind::Custom},     {"rom", Kind::Rom},           {"wall", Kind::Wall},
    };
    for (const auto& [n, kind] : names)
        if (word == n) {
            k = kind;
            return true;
        }
    return false;
}

// A whole decimal number within 32 bits (an unsigned one may use the full range).
bool number(const std::string& s, int64_t& v) {
    if (s.empty() || s.size() > 12) return false;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long long x = std::strtoll(s.c_str(), &end, 10);
    // The check on end refuses trailing characters, so "12abc" fails here, unlike in the INI
    // reader, where it counts as 12.
    if (errno != 0 || !end || *end != '\0' || x < -2147483648LL || x > 4294967295LL) return false;
    v = x;
    return true;
}

// An empty string gives an empty list, and a trailing comma is accepted because getline yields no
// item after it. "1,,2" fails on its empty item. On failure out may hold the items read so far, so
// the caller has to discard it.
bool list(const std::string& s, std::vector<int32_t>& out) {
    out.clear();
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        int64_t v = 0;
        if (!number(item, v) || v > 2147483647LL || out.size() >= 4096) return false;
        out.push_back(int32_t(v));
    }
    return true;
}

// Reads the kind, then key=value words separated by blanks, in any order; a repeated key takes its
// last value. One unknown key or bad value rejects the whole line. Since blanks end a word,
// "samples=1, 2" fails: "2" arrives as a word without an equals sign.
bool parseEffect(const std::string& text, EffectDesc& d) {
    std::stringstream in(text);
    std::string word;
    if (!(in >> word) || !kindOf(word, d.kind)) return false;
    const bool condition = d.kind == Kind::Spring || d.kind == Kind::Inertia || d.kind == Kind::Damper ||
                           d.kind == Kind::Friction;
    int64_t coefficient[2] = {0, 0}, conditionOffset[2] = {0, 0};
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        if (key == "guid") {
            if (value.size() > 64) return false;
            d.guid = value;
            continue;
        }
        if (key == "samples") {
            if (!list(value, d.samples)) return false;
            continue;
        }
        if (key == "record") {
            if (!list(value, d.record)) return false;
            continue;
        }
        int64_t v = 0;
        if (!number(value, v)) return false;
        // Going through 32 unsigned bits lets one parser serve both signs. "trigger=-1" becomes
        // 4294967295 and is cast back to -1, while "duration=-1" stays 4294967295, which is
        // kInfinite.
        const uint32_t u = uint32_t(v);
        if (key == "duration") d.duration = u;
        else if (key == "period") d.period = u;
        else if (key == "direction") d.direction[0] = int32_t(u);
        else if (key == "direction2") d.direction[1] = int32_t(u);
        else if (key == "magnitude") d.magnitude = u;
        else if (key == "offset") d.offset = int32_t(u), conditionOffset[0] = int32_t(u);
        else if (key == "offset_y") conditionOffset[1] = int32_t(u);
        else if (key == "phase") d.phase = u;
        else if (key == "gain") d.gain = u;
        else if (key == "sample_period") d.samplePeriod = u, d.customSamplePeriod = u;
        else if (key == "coefficient") coefficient[0] = int32_t(u);
        else if (key == "coefficient_y") coefficient[1] = int32_t(u);
        else if (key == "trigger") d.triggerButton = int32_t(u);
        else if (key == "attack_level") d.envelope.attackLevel = u, d.hasEnvelope = true;
        else if (key == "attack_time") d.envelope.attackTime = u, d.hasEnvelope = true;
        else if (key == "fade_level") d.envelope.fadeLevel = u, d.hasEnvelope = true;
        else if (key == "fade_time") d.envelope.fadeTime = u, d.hasEnvelope = true;
        else return false;
    }
    // Built after the loop because the keys may come in any order. Two conditions are always
    // added, the second left at zero offset and coefficient unless a _y key set it; saturation and
    // dead band keep their defaults.
    if (condition) {
        for (int a = 0; a < 2; ++a) {
            Condition c;
            c.offset = int32_t(conditionOffset[a]);
            c.positiveCoefficient = c.negativeCoefficient = int32_t(coefficient[a]);
            d.conditions.push_back(c);
        }
    }
    return true;
}

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    // Without this test an all-blank string would pass npos to substr, which throws.
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

Project Project::parse(const std::string& text) {
    Project p;
    std::stringstream in(text);
    std::string line, section;
    bool sectionOk = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            // The limits allow names of 1 to 128 characters, brackets excluded. After a bad header
            // sectionOk stays false, so its effect lines are skipped instead of joining the
            // section before.
            sectionOk = line.back() == ']' && line.size() > 2 && line.size() <= 130;
            section = sectionOk ? line.substr(1, line.size() - 2) : "";
            continue;
        }
        if (!sectionOk) continue;
        // The first equals sign splits the line; later ones belong to the effect's own key=value
        // words.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || trimmed(line.substr(0, eq)) != "effect") continue;
        EffectDesc d;
        std::vector<EffectDesc>& effects = p._objects[section];
        // At most 8 effects per object. A section name that appears again adds to the same list,
        // so the limit covers both.
        if (effects.size() < 8 && parseEffect(trimmed(line.substr(eq + 1)), d)) effects.push_back(std::move(d));
        // The lookup above creates an entry even when the line is bad. Dropping it keeps every
        // stored object non-empty, so object() returns null for a section without a good effect.
        if (effects.empty()) p._objects.erase(section);
    }
    return p;
}

Project Project::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Project();
    std::string text;
    char buffer[4096];
    // The last block is usually short: read() then fails, but gcount() is still above 0 and the
    // bytes are kept. The next round reads nothing and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > (1u << 20)) return Project();  // no project is that big
    }
    return parse(text);
}

// The pointer leads into this Project and is valid only as long as the Project lives unchanged.
const std::vector<EffectDesc>* Project::object(const std::string& name) const {
    auto it = _objects.find(name);
    return it == _objects.end() ? nullptr : &it->second;
}

// The pointers come back in file order and stay owned by the device, so callers release them
// through destroyEffect and must not delete them.
std::vector<Effect*> Project::createEffects(Device& device, const std::string& name) const {
    std::vector<Effect*> out;
    const std::vector<EffectDesc>* o = object(name);
    if (!o) return out;
    for (const EffectDesc& d : *o) {
        Effect* e = nullptr;
        if (device.createEffect(d, e) != 0 || !e) return {};
        out.push_back(e);
    }
    return out;
}

}  // namespace plat::ff
