/*
 * Turns text recipes into samples and wave file bytes, and lists the lines a speech program has to
 * say. parseEffects checks the count and range of the numbers, and synthesize then indexes them
 * unchecked, so it needs effects that passed the parser. Recorded speech is read, trimmed and
 * levelled, and can then be halved in rate and packed to 8 bits. Two pieces of state are shared
 * with the rest of the program: the random generator, which synthesize reseeds, and the phrase
 * dictionaries, which utterances clears and refills.
 */
#include "Recipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "SoundUnit/PhraseDictionaries.h"
#include "SoundUnit/TextTokenizer.h"
#include "SoundUnit/WaveReader.h"
#include "platform/crt.h"

namespace sndgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The allowed count of numbers after the kind's name. A melody's 64 include the note length, which
// leaves 63 notes. "speak" has no entry because it takes text and is handled before the lookup.
struct Kind {
    const char* name;
    size_t minNumbers, maxNumbers;
};
// tone: Hz, seconds. beeps: Hz, seconds on, seconds off, count. noise: seconds, brightness 0..1,
// decay per second (0 holds, a loop). sweep: Hz from, Hz to, seconds. engine: base Hz, seconds,
// noise share 0..1 (a seamless loop). melody: seconds a note, then the notes in Hz (0 rests).
constexpr Kind kKinds[] = {{"tone", 2, 2},   {"beeps", 4, 4},  {"noise", 3, 3},
                           {"sweep", 3, 3},  {"engine", 3, 3}, {"melody", 3, 64}};

// The voice folders hold these words in a voice of their own; the others fall back to the
// common ones.
struct VoiceFolder {
    // A path prefix, joined to the wave name as it stands: "Stitched/Refuel/tp_" and a wave "left"
    // give "Stitched/Refuel/tp_left".
    const char* folder;
    const char* voice;
    // Compared with upper-cased keys of the particle table, so a word in lower case here would not
    // match.
    std::vector<const char*> words;
};
const VoiceFolder kVoiceFolders[] = {
    {"Stitched/Wingman_1/p1_", "en-us+m3", {"1", "2", "3", "4", "COPY", "NEGATIVE", "AFFIRMATIVE"}},
    {"Stitched/Tower_Nellis/tn_", "en-us+f2", {"TAXI_TO_RUNWAY", "CLEARED_FOR_TAKEOFF", "CLEARED_TO_LAND"}},
    {"Stitched/Controller_US/rd_", "en-us+m5", {"BUCKEYE", "RED_CROWN", "BANDIT", "CLOSE_RANGE", "FOR10"}},
    {"Stitched/Refuel/tp_", "en-us+m2",
     {"CLEARED_TO_JOIN", "CLEARED_PRE_CONTACT", "CLEARED_CONTACT", "CLEARED_DISCONNECT", "CONTACT", "STABALIZE",
      "DIRECTION_LEFT", "DIRECTION_RIGHT", "DIRECTION_FORWARD", "DIRECTION_BACK", "DIRECTION_UP", "DIRECTION_DOWN"}},
};

// Scales the loudest sample to `peak` of full scale, 0.8 giving 26214, so only the relation
// between amplitudes matters to callers. The tiny starting value of `top` keeps silence from
// dividing by zero.
std::vector<int16_t> toPcm(const std::vector<float>& v, float peak = 0.8f) {
    float top = 1e-6f;
    for (float x : v) top = std::max(top, std::fabs(x));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = int16_t(std::lround(v[i] / top * peak * 32767.0f));
    return out;
}

// Short fades at both ends so one-shots start and end without a click.
void fadeEnds(std::vector<float>& v, int rate) {
    // 5 ms, 110 samples at 22050 Hz. The cap at half the length keeps the two ramps from
    // overlapping in a short sound.
    const size_t n = std::min(v.size() / 2, size_t(rate / 200));
    for (size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        v[i] *= g;
        v[v.size() - 1 - i] *= g;
    }
}

// Maps 0..32767 to -1..1.
float noise() { return float(plat::crt::rand()) / 16383.5f - 1.0f; }

// Leading dashes and blanks go last, after the filter: "- -Hold; fire" becomes "Hold fire". The
// result may be empty.
std::string cleanText(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ';' && c != '\t' && c != '\r' && c != '\n') out += c;
    while (!out.empty() && (out[0] == '-' || out[0] == ' ')) out.erase(0, 1);
    return out;
}

// Digits count as well, so "10" can be spoken. The cast matters because isalnum is undefined for
// negative values, which a plain char may hold.
bool hasLetters(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Low byte first, as wave files want it, whatever the byte order of the machine.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
// The 44 bytes before the samples. The 36 is what follows the RIFF size field ahead of the data: 4
// for "WAVE", 24 for the format chunk and 8 for the data chunk's own header.
std::string header(uint32_t dataBytes, int rate, int bits) {
    std::string h = "RIFF";
    put32(h, 36 + dataBytes);
    h += "WAVEfmt ";
    put32(h, 16);
    // Format 1 is plain PCM; the next 1 is the channel count.
    put16(h, 1);
    put16(h, 1);
    put32(h, uint32_t(rate));
    put32(h, uint32_t(rate * bits / 8));
    put16(h, uint16_t(bits / 8));
    put16(h, uint16_t(bits));
    h += "data";
    put32(h, dataBytes);
    return h;
}

}  // namespace

// Dots and slashes fail, so a name carries neither an extension nor a folder.
bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Splits at the first slash only; a second one then fails in plainName. "Sfx/1" passes, while
// "a/b/c", "/a" and "a/" do not.
bool effectName(const std::string& name) {
    const size_t slash = name.find('/');
    if (slash == std::string::npos) return plainName(name);
    return plainName(name.substr(0, slash)) && plainName(name.substr(slash + 1));
}

// Appends to `out` without clearing it, and stops at the first bad line with the effects before it
// already added.
bool parseEffects(const std::string& text, std::vector<Effect>& out, std::string& error) {
    size_t at = 0;
    int lineNo = 0;
    TextTokenizer t;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        t.setText(line);
        Effect e;
        e.name = t.next();
        // Blank and comment lines are skipped after being counted, so the line number in a message
        // matches the text.
        if (e.name.empty() || e.name[0] == ';') continue;
        auto bad = [&](const char* why) {
            error = plat::crt::format("effects line %d (%s): %s", lineNo, e.name.c_str(), why);
            return false;
        };
        if (!effectName(e.name)) return bad("the name must be letters, digits and _ (one folder may lead, as Sfx/1)");
        e.kind = t.next();
        // The rest of the line is the text, so digits in it are spoken and not taken as
        // parameters.
        if (e.kind == "speak") {
            t.skipBlanks();
            e.text = cleanText(t.rest());
            if (!hasLetters(e.text)) return bad("nothing to say");
            out.push_back(e);
            continue;
        }
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (e.kind == k.name) kind = &k;
        if (!kind) return bad("unknown kind");
        for (std::string n = t.next(); !n.empty(); n = t.next()) {
            char* stop = nullptr;
            const double v = std::strtod(n.c_str(), &stop);
            // The whole token must be a number, so "12x" is refused. NaN needs the isfinite test,
            // as it would pass both comparisons.
            if (!stop || *stop != '\0' || !std::isfinite(v) || v < 0.0 || v > 20000.0) return bad("a number is out of range");
            e.numbers.push_back(float(v));
        }
        // Must come before the length is worked out, which indexes the numbers by kind.
        if (e.numbers.size() < kind->minNumbers || e.numbers.size() > kind->maxNumbers) return bad("wrong count of numbers");
        // Lengths: a sound of 20 ms to 10 s.
        // Lengths: a sound of 20 ms to 10 s; a melody (the menu music) up to 30 s.
        const float seconds = e.kind == "tone" ? e.numbers[1] : e.kind == "noise" ? e.numbers[0]
                              : e.kind == "beeps"  ? (e.numbers[1] + e.numbers[2]) * e.numbers[3]
                              : e.kind == "melody" ? e.numbers[0] * float(e.numbers.size() - 1)
                                                   : e.numbers[e.kind == "engine" ? 1 : 2];
        // The length of beeps counts the pauses: 0.1 s on, 0.1 s off, 3 times is 0.6 s. A melody
        // of 0.25 s notes with 8 notes is 2 s.
        const float longest = e.kind == "melody" ? 30.0f : 10.0f;
        if (seconds < 0.02f || seconds > longest) return bad("its length must lie between 0.02 and 10 s (a melody 30 s)");
        out.push_back(e);
    }
    return true;
}

// Effects come first, then the words in table order, each followed by its copies in the voice
// folders.
std::vector<Utterance> utterances(const std::vector<Effect>& effects, const std::string& particlesText) {
    std::vector<Utterance> out;
    for (const Effect& e : effects)
        if (e.kind == "speak") out.push_back({e.name, "en-us", e.text, false});
    // The particle table through the same reader the program uses.
    clearPhraseDictionaries();
    // Fills the dictionary for the lookups below; the loop then walks the same text again to get
    // the keys in file order. Anything the dictionaries held before the call is lost.
    parsePhraseParticles(particlesText);
    TextTokenizer t;
    size_t at = 0;
    while (at < particlesText.size()) {
        size_t end = particlesText.find('\n', at);
        if (end == std::string::npos) end = particlesText.size();
        t.setText(particlesText.substr(at, end - at));
        at = end + 1;
        const std::string key = upperCopy(t.next());
        if (key.empty() || key[0] == ';') continue;
        const PhraseParticle* p = findPhraseParticle(key);
        if (!p || !plainName(p->wave)) continue;
        bool known = false;
        // Several keys may share a wave; the first one decides its text and its voice folders.
        // Testing `word` lets an effect and a radio word have the same name.
        for (const Utterance& u : out) known = known || (u.word && u.name == p->wave);
        if (known) continue;
        const std::string said = cleanText(p->text);
        out.push_back({p->wave, "en-us", said, true});
        for (const VoiceFolder& f : kVoiceFolders)
            for (const char* w : f.words)
                if (key == w) out.push_back({std::string(f.folder) + p->wave, f.voice, said, true});
    }
    return out;
}

// A kind without a branch here, such as "speak", gives no samples.
std::vector<int16_t> synthesize(const Effect& e) {
    const int rate = kEffectRate;
    const std::vector<float>& n = e.numbers;
    std::vector<float> v;
    // Seeding from the name makes an effect's noise independent of which effects were made before
    // it.
    plat::crt::srand(uint32_t(std::hash<std::string>()(e.name)));
    if (e.kind == "tone") {
        v.resize(size_t(n[1] * rate));
        for (size_t i = 0; i < v.size(); ++i) v[i] = float(std::sin(2.0 * kPi * n[0] * double(i) / rate));
        fadeEnds(v, rate);
    } else if (e.kind == "beeps") {
        const size_t on = size_t(n[1] * rate), off = size_t(n[2] * rate);
        // A fraction in the count is dropped, so 2.9 gives two beeps. The pause follows the last
        // beep too.
        for (int b = 0; b < int(n[3]); ++b) {
            std::vector<float> beep(on);
            for (size_t i = 0; i < on; ++i)
                beep[i] = float(std::sin(2.0 * kPi * n[0] * double(i) / rate) +
                                0.3 * std::sin(4.0 * kPi * n[0] * double(i) / rate));
            fadeEnds(beep, rate);
            v.insert(v.end(), beep.begin(), beep.end());
            v.insert(v.end(), off, 0.0f);
        }
    } else if (e.kind == "noise") {
        // One-pole low-pass noise; brightness 1 is white. A decay of 0 holds the level: a loop,
        // its end cross-faded into its start.
        v.resize(size_t(n[0] * rate));
        // At brightness 0 the filter would never leave zero and the sound would be silent, hence
        // the lower bound.
        const float a = std::clamp(n[1], 0.01f, 1.0f), decay = n[2];
        float y = 0.0f;
        for (size_t i = 0; i < v.size(); ++i) {
            y += a * (noise() - y);
            v[i] = y * (decay > 0.0f ? float(std::exp(-decay * double(i) / rate)) : 1.0f);
        }
        if (decay > 0.0f) {
            const size_t attack = std::min(v.size(), size_t(rate / 400));
            for (size_t i = 0; i < attack; ++i) v[i] *= float(i) / float(attack);
            fadeEnds(v, rate);
        } else {
            // Blends the last quarter into the first and cuts it off, so 2 s of noise become a 1.5
            // s loop. The new first sample is the one that used to follow the new last sample, so
            // the wrap is continuous.
            const size_t x = v.size() / 4;
            for (size_t i = 0; i < x; ++i) {
                const float g = float(i) / float(x);
                v[i] = v[i] * g + v[v.size() - x + i] * (1.0f - g);
            }
            v.resize(v.size() - x);
        }
    } else if (e.kind == "sweep") {
        v.resize(size_t(n[2] * rate));
        // The phase is summed step by step because the pitch changes. Using sin(2 pi f t) with a
        // moving f would overshoot: a sweep from 400 to 800 Hz would end at 1200 Hz.
        double phase = 0.0;
        for (size_t i = 0; i < v.size(); ++i) {
            const double f = n[0] + (n[1] - n[0]) * double(i) / double(v.size());
            phase += 2.0 * kPi * f / rate;
            v[i] = float(std::sin(phase) + 0.25 * std::sin(2.0 * phase));
        }
        fadeEnds(v, rate);
    } else if (e.kind == "melody") {
        // Soft plucked notes with a fifth below, each fading out before the next; a rest is 0 Hz.
        const size_t note = size_t(n[0] * rate);
        // Number 0 is the note length, so the notes start at 1.
        for (size_t k = 1; k < n.size(); ++k) {
            std::vector<float> tone(note, 0.0f);
            // A rest skips the loop and keeps its zeros, so it lasts as long as a note.
            for (size_t i = 0; n[k] > 0.0f && i < note; ++i) {
                const double t = double(i) / rate;
                tone[i] = float((std::sin(2.0 * kPi * n[k] * t) + 0.35 * std::sin(2.0 * kPi * n[k] * 0.667 * t)) *
                                std::exp(-2.5 * t / n[0]));
            }
            fadeEnds(tone, rate);
            v.insert(v.end(), tone.begin(), tone.end());
        }
    } else if (e.kind == "engine") {
        // Every partial makes a whole number of cycles over the loop, so it repeats seamlessly:
        // harmonics of the base (the turbine's whine and rumble) and a band of random partials
        // (the roar of the jet).
        const size_t len = size_t(n[1] * rate);
        // Taken from the whole sample count, not from the recipe, so that the cycles fit the real
        // loop length.
        const double seconds = double(len) / rate;
        v.assign(len, 0.0f);
        // Rounds the pitch to whole cycles: 100.3 Hz over 2 s is 200.6 cycles, becomes 201 and
        // sounds at 100.5 Hz. The loop gets no fadeEnds, which would put a dip at every repeat.
        auto partial = [&](double hz, double amp) {
            const double cycles = std::max(1.0, std::round(hz * seconds));
            const double w = 2.0 * kPi * cycles / double(len), ph = 2.0 * kPi * (plat::crt::rand() / 32768.0);
            for (size_t i = 0; i < len; ++i) v[i] += float(amp * std::sin(w * double(i) + ph));
        };
        const double share = std::clamp(double(n[2]), 0.0, 1.0);
        for (int h = 1; h <= 6; ++h) partial(n[0] * h, (1.0 - share) / h);
        partial(n[0] * 17.0, (1.0 - share) * 0.15);  // the compressor's whine
        const int band = 160;
        for (int k = 0; k < band; ++k) {
            // Squaring crowds the partials towards the low end of 60..3060 Hz: a draw of one half
            // lands at 810 Hz, not 1560.
            const double hz = 60.0 + 3000.0 * std::pow(plat::crt::rand() / 32768.0, 2.0);
            // Partials with random phases add up in power, so dividing by the root of their number
            // keeps the roar's level about the same if `band` changes. The last factor halves the
            // amplitude at 600 Hz.
            partial(hz, share * 3.0 / std::sqrt(double(band)) * (600.0 / (600.0 + hz)));
        }
    }
    return toPcm(v);
}

std::vector<int16_t> toneWord(const std::string& text, int rate) {
    // One tone per group of three letters, its pitch from the letters, so words sound apart.
    std::vector<float> v;
    // Counts letters and digits and rounds the groups up, to at most 8 tones. "NEGATIVE" has 8
    // letters and gets 3 tones, from N, A and V at 564, 876 and 756 Hz.
    int letters = 0;
    for (char c : text) letters += std::isalnum(static_cast<unsigned char>(c)) ? 1 : 0;
    const int tones = std::clamp((letters + 2) / 3, 0, 8);
    const size_t each = size_t(rate * 0.09), gap = size_t(rate * 0.02);
    for (int t = 0; t < tones; ++t) {
        const unsigned char c = static_cast<unsigned char>(text[size_t(t * 3) % text.size()]);
        const double hz = 420.0 + 24.0 * (std::tolower(c) % 26);
        std::vector<float> s(each);
        for (size_t i = 0; i < each; ++i) s[i] = float(std::sin(2.0 * kPi * hz * double(i) / rate));
        fadeEnds(s, rate);
        v.insert(v.end(), s.begin(), s.end());
        v.insert(v.end(), gap, 0.0f);
    }
    // A punctuation particle is a short pause.
    if (v.empty()) v.assign(size_t(rate * 0.08), 0.0f);
    return toPcm(v, 0.6f);
}

std::vector<int16_t> trimSpeech(const std::vector<int16_t>& in, int rate) {
    int peak = 0;
    for (int16_t s : in) peak = std::max(peak, std::abs(int(s)));
    // Pure silence has no level to scale by and gives 50 ms of zeros.
    if (peak == 0) return std::vector<int16_t>(size_t(rate / 20), 0);
    // A sample is quiet below a fortieth of the peak, but never below 64: a peak of 8000 gives
    // 200, one of 2000 gives 64 and not 50.
    const int quiet = std::max(peak / 40, 64);
    size_t first = 0, last = in.size();
    while (first < in.size() && std::abs(int(in[first])) < quiet) ++first;
    while (last > first && std::abs(int(in[last - 1])) < quiet) --last;
    const size_t margin = size_t(rate / 100);
    // The comparison avoids an unsigned subtraction below zero.
    first = first > margin ? first - margin : 0;
    last = std::min(in.size(), last + margin);
    std::vector<int16_t> out(in.begin() + long(first), in.begin() + long(last));
    // Raises or lowers the peak to 85% of full scale; a peak of 8000 is multiplied by about 3.48.
    const double gain = 0.85 * 32767.0 / peak;
    for (int16_t& s : out) s = int16_t(std::clamp(std::lround(s * gain), -32767L, 32767L));
    return out;
}

std::vector<uint8_t> toWordFormat(const std::vector<int16_t>& in) {
    std::vector<uint8_t> out;
    out.reserve(in.size() / 2 + 1);
    // An odd last sample is kept, so 5 samples give 3. At either end the missing neighbour is
    // replaced by the sample itself.
    for (size_t i = 0; i < in.size(); i += 2) {
        // (1 2 1) / 4 round the kept sample keeps most of what folds back out.
        const int a = i > 0 ? in[i - 1] : in[i], b = in[i], c = i + 1 < in.size() ? in[i + 1] : in[i];
        const int s = (a + 2 * b + c) / 4;
        // 8-bit wave samples are unsigned with silence at 128: -32768 becomes 0 and 32767 becomes
        // 255.
        out.push_back(uint8_t(std::clamp((s >> 8) + 128, 0, 255)));
    }
    return out;
}

std::string waveFile16(const std::vector<int16_t>& samples, int rate) {
    std::string f = header(uint32_t(samples.size() * 2), rate, 16);
    for (int16_t s : samples) put16(f, uint16_t(s));
    return f;
}

std::string waveFile8(const std::vector<uint8_t>& samples, int rate) {
    std::string f = header(uint32_t(samples.size()), rate, 8);
    f.append(reinterpret_cast<const char*>(samples.data()), samples.size());
    if (samples.size() % 2) f += char(0x80);  // chunks are padded to even sizes
    return f;
}

// Converts nothing: other bit depths and stereo are refused. `out` changes only on success, but
// `rate` is already set when reading the samples fails.
bool readWave16(const std::string& path, std::vector<int16_t>& out, int& rate) {
    WaveReader r;
    if (r.open(path) != WaveReader::kOk || r.startDataRead() != WaveReader::kOk) return false;
    const plat::audio::Format& f = r.format();
    if (f.bits != 16 || f.channels != 1) return false;
    rate = int(f.rate);
    std::vector<int16_t> data(r.dataSize() / 2);
    uint32_t got = 0;
    if (!data.empty() && r.read(data.data(), uint32_t(data.size() * 2), &got) != WaveReader::kOk) return false;
    // Keeps only what the reader delivered. A file with no samples succeeds with an empty result.
    data.resize(got / 2);
    out = std::move(data);
    return true;
}

}  // namespace sndgen
