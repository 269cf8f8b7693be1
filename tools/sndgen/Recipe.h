#pragma once
// The sample sounds as recipes: effects (tones, noise, sweeps, engine loops, spoken lines) at
// 22050 Hz 16-bit mono, and the radio's words at 11025 Hz 8-bit mono. Spoken sounds are made
// from what espeak-ng said into a folder; a word it did not say becomes a short tone figure.
#include <cstdint>
#include <string>
#include <vector>

namespace sndgen {

constexpr int kEffectRate = 22050;
constexpr int kWordRate = 11025;

struct Effect {
    std::string name;  // the wave's name in the sound folder, without ".wav"
    std::string kind;  // tone, beeps, noise, sweep, engine, melody, speak
    std::vector<float> numbers;
    std::string text;  // speak: what is said
};

// One spoken file to make: the path below the sound folder (no ".wav"), the voice, the text.
struct Utterance {
    std::string name;
    std::string voice;
    std::string text;
    bool word = false;  // a radio word (11025 Hz 8-bit) rather than an effect
};

// "name kind numbers..." or "name speak text"; ";" starts a comment line. False with a message
// naming the line for anything malformed (unknown kind, numbers missing or out of range, a name
// that is not a plain file name).
bool parseEffects(const std::string& text, std::vector<Effect>& out, std::string& error);
// What espeak-ng must say: every spoken effect, then every radio word of the particle table
// (also in the wingman's voice folder for the words the voice list names).
std::vector<Utterance> utterances(const std::vector<Effect>& effects, const std::string& particlesText);

std::vector<int16_t> synthesize(const Effect& e);
// A stand-in for a word that was not spoken: one short tone per syllable-ish group of letters.
std::vector<int16_t> toneWord(const std::string& text, int rate);
// Spoken samples at 22050 Hz: leading and trailing silence trimmed to 10 ms, level normalised.
std::vector<int16_t> trimSpeech(const std::vector<int16_t>& in, int rate);
// 22050 Hz 16-bit to 11025 Hz 8-bit (low-passed, then every second sample).
std::vector<uint8_t> toWordFormat(const std::vector<int16_t>& in22k);

std::string waveFile16(const std::vector<int16_t>& samples, int rate);
std::string waveFile8(const std::vector<uint8_t>& samples, int rate);
// Samples of a 16-bit mono PCM file (any rate: rate receives it); false when unreadable.
bool readWave16(const std::string& path, std::vector<int16_t>& out, int& rate);

bool plainName(const std::string& name);
// A plain name, or one plain folder, "/" and a plain name.
bool effectName(const std::string& name);

}  // namespace sndgen
