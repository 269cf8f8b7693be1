// sndgen: makes the sample sounds of the sound folder from their recipes and the phrase table,
// and reads every file back through the program's own wave reader.
#include <cstdio>
#include <string>
#include <vector>

#include "Recipe.h"
#include "SoundUnit/WaveReader.h"
#include "platform/fs.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: sndgen list <effects> <particles>                 what espeak-ng must say: name, voice, text (particles -: none)\n"
                 "       sndgen write <effects> <particles> <spoken> <out>  writes every wave below out (spoken: espeak-ng's\n"
                 "                                                          output, 22050 Hz 16-bit; a word missing there is a tone)\n");
    return 2;
}

// The particles string is filled only when a real path is given, so the caller passes it in empty
// and "-" leaves it that way. On false the reason has already been printed.
bool load(const std::string& effectsPath, const std::string& particlesPath, std::vector<sndgen::Effect>& effects,
          std::string& particles) {
    std::string text, error;
    if (!plat::fs::readFile(effectsPath, text)) {
        std::fprintf(stderr, "sndgen: cannot read %s\n", effectsPath.c_str());
        return false;
    }
    if (!sndgen::parseEffects(text, effects, error)) {
        std::fprintf(stderr, "sndgen: %s: %s\n", effectsPath.c_str(), error.c_str());
        return false;
    }
    // "-": no radio words (the menu's sounds).
    if (particlesPath != "-" && !plat::fs::readFile(particlesPath, particles)) {
        std::fprintf(stderr, "sndgen: cannot read %s\n", particlesPath.c_str());
        return false;
    }
    return true;
}

bool writeOne(const std::string& path, const std::string& bytes) {
    // A bare file name has no folder part to make. The result of makeDirs is not looked at here;
    // the write below decides success.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) plat::fs::makeDirs(path.substr(0, slash));
    // Unchanged files keep their times.
    std::string old;
    // The compare is byte for byte, and a file that cannot be read yet falls through to the write.
    if (plat::fs::readFile(path, old) && old == bytes) return true;
    if (plat::fs::writeFileAtomic(path, bytes)) return true;
    std::fprintf(stderr, "sndgen: cannot write %s\n", path.c_str());
    return false;
}

// The written file as the program reads it: its format and its length.
bool checkOne(const std::string& path, int rate, int bits, size_t samples) {
    WaveReader r;
    const int32_t open = r.open(path);
    // startDataRead runs only after a good open, so data holds the code of the first step that
    // failed.
    const int32_t data = open == WaveReader::kOk ? r.startDataRead() : open;
    const plat::audio::Format& f = r.format();
    // The length is compared in bytes: 100 samples must read back as 200 bytes at 16 bits and as
    // 100 at 8 bits.
    if (data != WaveReader::kOk || int(f.rate) != rate || f.bits != bits || f.channels != 1 ||
        r.dataSize() != samples * size_t(bits / 8)) {
        std::fprintf(stderr, "sndgen: %s does not read back (0x%X)\n", path.c_str(), unsigned(data));
        return false;
    }
    return true;
}

int write(const std::vector<sndgen::Effect>& effects, const std::string& particles, const std::string& spoken,
          const std::string& out) {
    const std::vector<sndgen::Utterance> said = sndgen::utterances(effects, particles);
    int files = 0, tones = 0;
    bool ok = true;
    // A spoken file is used only if it reads, has the effect rate and is not empty. Otherwise the
    // word becomes a tone made at that same rate, so the code after this call can treat both
    // alike.
    auto spokenSamples = [&](const sndgen::Utterance& u, std::vector<int16_t>& samples) {
        int rate = 0;
        if (sndgen::readWave16(spoken + "/" + u.name + ".wav", samples, rate) && rate == sndgen::kEffectRate &&
            !samples.empty()) {
            samples = sndgen::trimSpeech(samples, rate);
            return;
        }
        ++tones;
        samples = sndgen::toneWord(u.text, sndgen::kEffectRate);
    };
    for (const sndgen::Effect& e : effects) {
        // A speak effect gets no synthesized wave; the loop over said writes the words.
        if (e.kind == "speak") continue;
        const std::vector<int16_t> s = sndgen::synthesize(e);
        const std::string path = out + "/" + e.name + ".wav";
        // ok stands last on purpose: with it first, one failure would short-circuit the writing of
        // every later file. checkOne is skipped when the write itself failed.
        ok = writeOne(path, sndgen::waveFile16(s, sndgen::kEffectRate)) && checkOne(path, sndgen::kEffectRate, 16, s.size()) && ok;
        ++files;
    }
    for (const sndgen::Utterance& u : said) {
        std::vector<int16_t> s;
        spokenSamples(u, s);
        const std::string path = out + "/" + u.name + ".wav";
        // Words are converted to 8 bits at the word rate, the rest stay 16-bit. The length check
        // uses the converted w, whose sample count need not equal that of s.
        if (u.word) {
            const std::vector<uint8_t> w = sndgen::toWordFormat(s);
            ok = writeOne(path, sndgen::waveFile8(w, sndgen::kWordRate)) && checkOne(path, sndgen::kWordRate, 8, w.size()) && ok;
        } else {
            ok = writeOne(path, sndgen::waveFile16(s, sndgen::kEffectRate)) && checkOne(path, sndgen::kEffectRate, 16, s.size()) && ok;
        }
        ++files;
    }
    // Each utterance goes through spokenSamples once, so tones cannot exceed said.size(). Tones
    // alone do not change the exit code.
    if (tones > 0)
        std::printf("sndgen: %d of %zu words were not spoken (is espeak-ng installed?); they are tones\n", tones, said.size());
    std::printf("sndgen: %d waves in %s, each read back\n", files, out.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    std::vector<sndgen::Effect> effects;
    std::string particles;
    // The argument counts include the program name and the command, so list with its two paths
    // gives 4 and write with its four gives 6. Anything else ends in usage and exit code 2, while
    // failed work gives 1.
    if (cmd == "list" && argc == 4) {
        if (!load(argv[2], argv[3], effects, particles)) return 1;
        // One line each; the fields hold no tab or semicolon, so a build script can split them.
        for (const sndgen::Utterance& u : sndgen::utterances(effects, particles))
            std::printf("%s\t%s\t%s\n", u.name.c_str(), u.voice.c_str(), u.text.c_str());
        return 0;
    }
    if (cmd == "write" && argc == 6) {
        if (!load(argv[2], argv[3], effects, particles)) return 1;
        return write(effects, particles, argv[4], argv[5]);
    }
    return usage();
}
