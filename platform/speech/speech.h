#pragma once
// Speech recognition of spoken commands: an engine takes one command grammar per menu (the lines
// "n=word" under a fixed header), listens on its capture stream while resumed, and hands back
// each finished utterance, which a grammar turns into the number of the line it matched.
// Engines: the stub (nothing recognised; the headless profile and a desktop build without an
// engine), the fake of the test profile (fed command numbers), and PocketSphinx where built.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::speech {

// Engine results: 0 is success.
enum Error : long {
    kOk = 0,
    kNoEngine = 0x80040201,      // no engine could be started
    kNoCommands = 0x80040202,    // a grammar without command lines
    kTooComplex = 0x80040203,    // a grammar the engine cannot compile
    kNoCapture = 0x80040204,     // no capture stream
    kBadGrammar = 0x80040205,    // an unknown or unloaded grammar handle
    kNotActive = 0x80040206,     // the engine was not activated
};
// "Speech: ...\n"; an unknown code gives "Speech: Unknown error (<hex>)\n".
std::string errorText(long code);

// The header every grammar text starts with.
extern const char* const kGrammarHeader;
// The words of a grammar's command lines by their number (index 0 unused); empty for a text
// without the header or with a line that is not "n=word" counting up from 1.
std::vector<std::string> grammarWords(const std::string& text);

struct Phrase {
    bool hasResult = false;  // false: the engine heard something it could not turn into words
    int command = 0;         // the fake engine: the command number it was fed
    std::string text;        // a real engine: the words heard
};

class SpeechEngine {
public:
    virtual ~SpeechEngine();
    virtual const char* name() const = 0;
    // Selects the engine on its capture stream; paused afterwards.
    virtual long activate() = 0;
    // Compiles and loads a grammar (inactive); the handle is written on success.
    virtual long loadGrammar(const std::string& text, int& handle) = 0;
    virtual void unloadGrammar(int handle) = 0;
    virtual long activateGrammar(int handle) = 0;
    virtual long deactivateGrammar(int handle) = 0;
    virtual long pause() = 0;
    virtual long resume() = 0;
    // The next finished utterance, polled from the main thread; false when none is waiting.
    virtual bool nextPhrase(Phrase& out) = 0;
    // The number of the grammar's line the phrase matched; 0 for none.
    virtual long parse(int handle, const Phrase& phrase, int& command) = 0;
};

// The engine of the process profile (stub, fake, or PocketSphinx on the desktop where built).
std::unique_ptr<SpeechEngine> createEngine();
std::unique_ptr<SpeechEngine> createStubEngine();

// Shared by the fake and the real engines: grammars by handle, active flags, pause state.
class GrammarTable {
public:
    long load(const std::string& text, int& handle);
    void unload(int handle) { _grammars.erase(handle); }
    long setActive(int handle, bool on);
    // The words of the grammar, null for an unknown handle.
    const std::vector<std::string>* words(int handle) const;
    // The active grammars' handles, in handle order.
    std::vector<int> active() const;
    size_t size() const { return _grammars.size(); }

private:
    struct Grammar {
        std::vector<std::string> words;
        bool active = false;
    };
    std::map<int, Grammar> _grammars;
    int _next = 1;
};

// The test profile's engine: utterances are fed in and finish while the engine is resumed and a
// grammar is active.
class FakeEngine : public SpeechEngine {
public:
    static constexpr size_t kMaxQueued = 256;
    FakeEngine();
    ~FakeEngine() override;
    const char* name() const override { return "fake"; }
    long activate() override;
    long loadGrammar(const std::string& text, int& handle) override;
    void unloadGrammar(int handle) override { _grammars.unload(handle); }
    long activateGrammar(int handle) override { return _grammars.setActive(handle, true); }
    long deactivateGrammar(int handle) override { return _grammars.setActive(handle, false); }
    long pause() override;
    long resume() override;
    bool nextPhrase(Phrase& out) override;
    long parse(int handle, const Phrase& phrase, int& command) override;

    // An utterance matching the command number of whatever grammar is active (0: nothing).
    void feed(int command);
    void feedNoResult();
    bool paused() const { return _paused; }
    const GrammarTable& grammars() const { return _grammars; }
    // The texts of the grammars loaded, in load order (the latest 256).
    const std::vector<std::string>& loadedTexts() const { return _texts; }

private:
    GrammarTable _grammars;
    std::deque<Phrase> _queue;
    std::vector<std::string> _texts;
    bool _activated = false;
    bool _paused = true;
};
// The fake engine that the next createEngine () of the test profile hands out; the caller keeps
// the pointer while the engine lives (null once it has been destroyed).
FakeEngine* lastFakeEngine();

#ifdef VEXA_SPEECH_POCKETSPHINX
// PocketSphinx with the US English model; the files are its capture stream.
std::unique_ptr<SpeechEngine> createPocketSphinxEngine(const std::vector<std::string>& files);
#endif

// The capture stream of the real engine as audio files (16 kHz, 16-bit mono WAV), one utterance
// each, in place of a microphone; an empty list uses the default capture device.
void setCaptureFiles(std::vector<std::string> files);

}  // namespace plat::speech
