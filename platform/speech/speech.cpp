/*
 * Parses menu grammars, keeps them by handle, and picks the speech engine that suits the process
 * profile. A grammar text goes through grammarWords() into a GrammarTable, which an engine then
 * consults to see what is listening and to turn a phrase into a command number. The fake engine
 * replays a queue of fed phrases under the same pause and activation rules, while the stub refuses
 * to work. The latest fake and the capture file list are process-wide variables without a lock.
 * The file list has to be set before createEngine(), because the engine takes its own copy.
 */
#include "platform/speech/speech.h"

#include <cstdio>

#include "platform/video/profile.h"

namespace plat::speech {

const char* const kGrammarHeader = "[Grammar]\nLangID=1033\n[(Commands)]\n";

std::string errorText(long code) {
    switch (code) {
    case kNoEngine: return "Speech: No speech recognition engine is started\n";
    case kNoCommands: return "Speech: The menu does not have commands\n";
    case kTooComplex: return "Speech: A menu was too complex to compile a context-free grammar\n";
    case kNoCapture: return "Speech: No audio capture device\n";
    case kBadGrammar: return "Speech: The grammar is not loaded\n";
    case kNotActive: return "Speech: The recognition engine is not active\n";
    default: {
        char text[64];
        // The longest text is 23 characters, 16 hex digits for a 64-bit long, two closing
        // characters and the terminator: 42 of the 64 bytes.
        std::snprintf(text, sizeof text, "Speech: Unknown error (%lx)\n", static_cast<unsigned long>(code));
        return text;
    }
    }
}

// An empty result means a malformed text, while a result holding only the unused entry 0 means a
// header without commands. GrammarTable::load() relies on that difference to choose its error.
std::vector<std::string> grammarWords(const std::string& text) {
    const std::string header = kGrammarHeader;
    if (text.compare(0, header.size(), header) != 0) return {};
    std::vector<std::string> words(1);
    size_t at = header.size();
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        // A line without '=', with nothing before it or with nothing after it refuses the whole
        // text; so does a blank line.
        if (eq == std::string::npos || eq == 0 || eq + 1 >= line.size()) return {};
        // The size is also the next number due: it is 1 after the header, so the first line must
        // start with "1=". The comparison is on text, so "01=open" is refused.
        if (line.substr(0, eq) != std::to_string(words.size())) return {};
        words.push_back(line.substr(eq + 1));
    }
    return words;
}

SpeechEngine::~SpeechEngine() = default;

long GrammarTable::load(const std::string& text, int& handle) {
    std::vector<std::string> words = grammarWords(text);
    if (words.empty()) return kTooComplex;
    if (words.size() < 2) return kNoCommands;
    // Handles count up and are not given out again, so a stale handle yields kBadGrammar instead
    // of reaching a newer grammar.
    handle = _next++;
    _grammars[handle].words = std::move(words);
    return kOk;
}

long GrammarTable::setActive(int handle, bool on) {
    auto it = _grammars.find(handle);
    if (it == _grammars.end()) return kBadGrammar;
    it->second.active = on;
    return kOk;
}

// The pointer leads into the map entry: it survives the loading of other grammars but not the
// unloading of this one.
const std::vector<std::string>* GrammarTable::words(int handle) const {
    auto it = _grammars.find(handle);
    return it == _grammars.end() ? nullptr : &it->second.words;
}

std::vector<int> GrammarTable::active() const {
    std::vector<int> out;
    for (const auto& [h, g] : _grammars)
        if (g.active) out.push_back(h);
    return out;
}

namespace {
class StubEngine : public SpeechEngine {
public:
    const char* name() const override { return "none"; }
    long activate() override { return kNoEngine; }
    long loadGrammar(const std::string&, int&) override { return kNotActive; }
    void unloadGrammar(int) override {}
    long activateGrammar(int) override { return kNotActive; }
    long deactivateGrammar(int) override { return kNotActive; }
    long pause() override { return kNotActive; }
    long resume() override { return kNotActive; }
    bool nextPhrase(Phrase&) override { return false; }
    long parse(int, const Phrase&, int& command) override {
        command = 0;
        return kNotActive;
    }
};

FakeEngine* theFake = nullptr;
std::vector<std::string> captureFiles;
}  // namespace

std::unique_ptr<SpeechEngine> createStubEngine() { return std::make_unique<StubEngine>(); }

FakeEngine::FakeEngine() { theFake = this; }
FakeEngine::~FakeEngine() {
    // If a newer fake has taken the place, destroying the older one must leave the pointer alone.
    if (theFake == this) theFake = nullptr;
}
FakeEngine* lastFakeEngine() { return theFake; }

long FakeEngine::activate() {
    _activated = true;
    _paused = true;
    return kOk;
}

long FakeEngine::loadGrammar(const std::string& text, int& handle) {
    if (!_activated) return kNotActive;
    // The text is recorded before it is parsed, so a refused grammar is listed too. At 256 entries
    // the oldest makes room.
    if (_texts.size() >= 256) _texts.erase(_texts.begin());
    _texts.push_back(text);
    return _grammars.load(text, handle);
}

long FakeEngine::pause() {
    if (!_activated) return kNotActive;
    _paused = true;
    return kOk;
}

long FakeEngine::resume() {
    if (!_activated) return kNotActive;
    _paused = false;
    return kOk;
}

// Once 256 phrases wait, further ones are dropped without notice.
void FakeEngine::feed(int command) {
    if (_queue.size() >= kMaxQueued) return;
    Phrase p;
    p.hasResult = true;
    p.command = command;
    _queue.push_back(p);
}

void FakeEngine::feedNoResult() {
    if (_queue.size() < kMaxQueued) _queue.push_back(Phrase());
}

bool FakeEngine::nextPhrase(Phrase& out) {
    // Nothing is heard while paused or with no grammar listening; the utterances wait.
    if (_paused || _queue.empty() || _grammars.active().empty()) return false;
    out = _queue.front();
    _queue.pop_front();
    return true;
}

long FakeEngine::parse(int handle, const Phrase& phrase, int& command) {
    command = 0;
    const std::vector<std::string>* words = _grammars.words(handle);
    if (!words) return kBadGrammar;
    // A number outside the grammar counts as no match, not as an error: with two commands the
    // vector has three entries, so 3 gives command 0 and kOk.
    if (phrase.command >= 1 && size_t(phrase.command) < words->size()) command = phrase.command;
    return kOk;
}

void setCaptureFiles(std::vector<std::string> files) { captureFiles = std::move(files); }

std::unique_ptr<SpeechEngine> createEngine() {
    switch (profile::current()) {
    case profile::Profile::Test: return std::make_unique<FakeEngine>();
    case profile::Profile::Headless: return createStubEngine();
    case profile::Profile::Desktop:
#ifdef VEXA_SPEECH_POCKETSPHINX
        return createPocketSphinxEngine(captureFiles);
#else
        return createStubEngine();
#endif
    }
    return createStubEngine();
}

}  // namespace plat::speech
