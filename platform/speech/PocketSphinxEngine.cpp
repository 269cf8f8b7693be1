// PocketSphinx 0.8 behind the engine interface: one JSGF search per menu grammar, each capture
// file decoded as one utterance when the recogniser polls. Each utterance gets a decoder of its
// own: one that carries its adaptation from word to word loses the second word of a command.
#include <pocketsphinx.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "platform/speech/speech.h"

namespace plat::speech {
namespace {

// At 16,000 samples of two bytes a second, 16 MB (16,777,216 bytes) is about 524 seconds of
// speech; a larger file is treated as unreadable.
constexpr size_t kMaxWaveBytes = 16u << 20;
constexpr size_t kRoomSamples = 4800;  // 0.3 s at 16 kHz

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Each byte goes through uint8_t first, because a signed char of 0x80 or more would otherwise
// spread its sign over the higher bits. The bytes 80 3E 00 00 give 0x3E80, which is 16000.
uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}
uint16_t le16(const char* p) { return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8); }

// 16 kHz 16-bit mono PCM samples of a RIFF WAVE file; empty for anything else.
std::vector<int16_t> readWave(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes;
    if (!f) return {};
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    // Twelve bytes hold the RIFF id, the length and the WAVE id that are compared below. A failed
    // tellg gives -1 and is caught here too, before the cast to size_t.
    if (size < 12 || size_t(size) > kMaxWaveBytes) return {};
    bytes.resize(size_t(size));
    f.seekg(0);
    f.read(bytes.data(), size);
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return {};
    bool format = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = le32(&bytes[at + 4]);
        const size_t body = at + 8;
        // The length is compared with what is left instead of being added to body, so a huge
        // length cannot wrap round. The loop condition keeps body within the file, so the
        // subtraction stays at zero or above.
        if (length > bytes.size() - body) return {};
        if (bytes.compare(at, 4, "fmt ") == 0) {
            if (length < 16) return {};
            // The fields are format tag 1 (PCM), one channel, 16000 samples a second and, at
            // offset 14, 16 bits a sample. Nothing is resampled or mixed down, so a file in
            // another format gives no samples.
            format = le16(&bytes[body]) == 1 && le16(&bytes[body + 2]) == 1 && le32(&bytes[body + 4]) == 16000 &&
                     le16(&bytes[body + 14]) == 16;
            if (!format) return {};
        } else if (bytes.compare(at, 4, "data") == 0) {
            if (!format) return {};
            // An odd length loses its last byte: 5 bytes give 2 samples.
            std::vector<int16_t> samples(length / 2);
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(le16(&bytes[body + 2 * i]));
            return samples;
        }
        // RIFF chunks start at even offsets, so an odd length is followed by a pad byte: a chunk
        // of 5 bytes with its body at 20 puts the next header at 26.
        at = body + length + (length & 1);
    }
    return {};
}

// The decoder made by activate() only vets grammars. nextPhrase() builds another from the same
// configuration and compiles the JSGF text kept in _jsgf again, so that text must stay stored for
// as long as its handle can be active.
class PocketSphinxEngine : public SpeechEngine {
public:
    explicit PocketSphinxEngine(const std::vector<std::string>& files) : _files(files) {}
    ~PocketSphinxEngine() override {
        if (_decoder) ps_free(_decoder);
        if (_config) cmd_ln_free_r(_config);
    }
    const char* name() const override { return "pocketsphinx"; }

    long activate() override {
        // A repeated call changes nothing, not even the pause state.
        if (_decoder) return kOk;
        if (_files.empty()) return kNoCapture;
        const std::string model = VEXA_SPHINX_MODELDIR;
        _config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "/en-us/en-us").c_str(), "-dict",
                              (model + "/en-us/cmudict-en-us.dict").c_str(), "-logfn", "/dev/null", nullptr);
        if (!_config) return kNoEngine;
        _decoder = ps_init(_config);
        if (!_decoder) return kNoEngine;
        _paused = true;
        return kOk;
    }

    long loadGrammar(const std::string& text, int& handle) override {
        if (!_decoder) return kNotActive;
        int h = 0;
        // The table parses the text and gives out the handle first. Each later failure has to
        // unload it again, and the caller's handle is written only once everything has passed.
        const long loaded = _grammars.load(text, h);
        if (loaded != kOk) return loaded;
        const std::vector<std::string>& words = *_grammars.words(h);
        std::string jsgf = "#JSGF V1.0;\ngrammar menu;\npublic <command> = ";
        // Index 0 is unused, so the loop starts at 1. The commands "Yes" and "No" become "yes |
        // no".
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string w = lower(words[i]);
            // Every word must be in the dictionary and the JSGF text must stay plain.
            size_t from = 0;
            while (from < w.size()) {
                size_t end = w.find(' ', from);
                if (end == std::string::npos) end = w.size();
                const std::string part = w.substr(from, end - from);
                // A character such as ';' or '|' inside a word would change the grammar's
                // structure, so only letters, digits, apostrophes and hyphens pass. An empty part,
                // from two blanks in a row, is skipped.
                const bool plain = std::all_of(part.begin(), part.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-';
                });
                if (!part.empty() && (!plain || !ps_lookup_word(_decoder, part.c_str()))) {
                    _grammars.unload(h);
                    return kTooComplex;
                }
                from = end + 1;
            }
            jsgf += (i > 1 ? " | " : "") + w;
        }
        jsgf += ";\n";
        const std::string search = "menu" + std::to_string(h);
        // Setting the search here is the compile test; the utterance itself is decoded elsewhere,
        // with the text stored below.
        if (ps_set_jsgf_string(_decoder, search.c_str(), jsgf.c_str()) != 0) {
            _grammars.unload(h);
            return kTooComplex;
        }
        _jsgf[h] = jsgf;
        handle = h;
        return kOk;
    }
    void unloadGrammar(int handle) override {
        _grammars.unload(handle);
        _jsgf.erase(handle);
    }
    long activateGrammar(int handle) override { return _grammars.setActive(handle, true); }
    long deactivateGrammar(int handle) override { return _grammars.setActive(handle, false); }
    long pause() override {
        if (!_decoder) return kNotActive;
        _paused = true;
        return kOk;
    }
    long resume() override {
        if (!_decoder) return kNotActive;
        _paused = false;
        return kOk;
    }

    bool nextPhrase(Phrase& out) override {
        if (!_decoder || _paused || _next >= _files.size() || _grammars.active().empty()) return false;
        // The index moves on before the file is read, so an unreadable file is used up and
        // reported as an utterance without a result instead of being tried again at each poll.
        const std::vector<int16_t> spoken = readWave(_files[_next++]);
        out = Phrase();
        if (spoken.empty()) return true;
        ps_decoder_t* d = ps_init(_config);
        if (!d) return true;
        // Only the active grammar with the lowest handle is decoded, even when several are active.
        const int active = _grammars.active().front();
        if (ps_set_jsgf_string(d, "menu", _jsgf[active].c_str()) != 0 || ps_set_search(d, "menu") != 0 ||
            ps_start_utt(d) < 0) {
            ps_free(d);
            return true;
        }
        // A microphone hears the room round a word; a file cut tight to the word leaves the
        // grammar search no silence to end in. A faint, fixed hiss stands in for the room.
        std::vector<int16_t> samples;
        samples.reserve(spoken.size() + 2 * kRoomSamples);
        uint32_t seed = 12345;
        const auto hiss = [&] {
            // The unsigned product wraps at 32 bits by definition. The remainder is 0 to 60, so
            // samples run from -30 to 30: the first seed becomes 3554416254, its upper half 54236
            // leaves 7, and the sample is -23. The fixed start makes each run over a file hear the
            // same hiss.
            seed = seed * 1103515245u + 12345u;
            return int16_t(int((seed >> 16) % 61u) - 30);
        };
        for (size_t i = 0; i < kRoomSamples; ++i) samples.push_back(hiss());
        samples.insert(samples.end(), spoken.begin(), spoken.end());
        for (size_t i = 0; i < kRoomSamples; ++i) samples.push_back(hiss());
        // The last argument says that this one block is the full utterance, so the whole recording
        // is handed over in a single call.
        ps_process_raw(d, samples.data(), samples.size(), FALSE, TRUE);
        ps_end_utt(d);
        int32 score = 0;
        // The text belongs to the decoder, so it is copied into out before ps_free.
        const char* hyp = ps_get_hyp(d, &score);
        if (hyp && *hyp) {
            out.hasResult = true;
            out.text = hyp;
        }
        ps_free(d);
        return true;
    }

    // The words heard are matched again as lower-case text, since the decoder gives no line
    // number. With "1=Yes" and "2=No", hearing "no" gives 2. If two lines hold the same words, the
    // later number wins; no match leaves 0 with kOk.
    long parse(int handle, const Phrase& phrase, int& command) override {
        command = 0;
        const std::vector<std::string>* words = _grammars.words(handle);
        if (!words) return kBadGrammar;
        const std::string heard = lower(phrase.text);
        for (size_t i = 1; i < words->size(); ++i)
            if (lower((*words)[i]) == heard) command = int(i);
        return kOk;
    }

private:
    cmd_ln_t* _config = nullptr;
    ps_decoder_t* _decoder = nullptr;  // checks the words and grammars as they are loaded
    GrammarTable _grammars;
    std::map<int, std::string> _jsgf;
    std::vector<std::string> _files;
    size_t _next = 0;
    bool _paused = true;
};

}  // namespace

std::unique_ptr<SpeechEngine> createPocketSphinxEngine(const std::vector<std::string>& files) {
    return std::make_unique<PocketSphinxEngine>(files);
}

}  // namespace plat::speech
