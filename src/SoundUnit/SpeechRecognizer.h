#pragma once
// Voice commands: every key-mapped action may carry up to three spoken words, said in order.
// The recognizer turns the mappings into a tree of voice menus, hands each menu's command
// grammar to the speech engine, walks down the tree as words are heard and performs the action
// when a whole command was heard. Created only when [Sound] "SpeechRecognition" is set; without
// an engine it recognises nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::speech {
class SpeechEngine;
}
class SoundUnit;

// A key mapping as the recognizer reads it: the action and its three expressions ("[None]" or
// empty: no word).
struct VoiceMapping {
    int action = 0;
    std::string words[3];
};

class VoiceMenu {
public:
    struct Entry {
        int action = 0;
        std::unique_ptr<VoiceMenu> subMenu;
    };
    // Ordered by byte-wise comparison of the words.
    std::map<std::string, Entry> entries;
    int grammar = 0;  // the engine's handle, 0 for none

    // "[Grammar]\nLangID=1033\n[(Commands)]\n" and "n=word\n" for the entries in order.
    std::string grammarText() const;
    // The n-th entry (1-based, map order); null outside.
    std::pair<const std::string, Entry>* entry(int n);
};

class SpeechRecognizer {
public:
    static constexpr int kMaxMappings = 256;
    using MappingSource = std::function<int(VoiceMapping* out, int capacity)>;
    using ActionPerformer = std::function<void(int action)>;
    using MessageSink = std::function<void(const std::string& text)>;

    // The engine of the process profile.
    SpeechRecognizer();
    explicit SpeechRecognizer(std::unique_ptr<plat::speech::SpeechEngine> engine);
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer&) = delete;
    SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

    // Starts the engine (paused); false, with the engine's error on the debug output, when
    // there is none: recognition then stays off.
    bool activate(SoundUnit* soundUnit);
    bool isActive() const { return _active; }
    // The menus built again from the mapping source (nothing without one).
    void buildMenus();
    void buildMenus(const std::vector<VoiceMapping>& mappings);
    // Push to talk: the root menu listens / every menu stops.
    void listen();
    void stopListening();
    bool listening() const { return _listening; }
    // Handles the utterances the engine finished; the main loop calls it every pass.
    void poll();

    void onRecognized(int action);
    void onUnrecognized();

    const VoiceMenu& rootMenu() const { return _root; }
    const VoiceMenu* currentMenu() const { return _current; }
    plat::speech::SpeechEngine* engine() const { return _engine.get(); }

    // Where the mappings come from, how an action is performed and where the message lines go:
    // the application sets them, the tests too.
    static void setMappingSource(MappingSource source);
    static void setActionPerformer(ActionPerformer performer);
    static void setMessageSink(MessageSink sink);
    // A mapping's word as it may enter a grammar line: line ends, "=", "[" and "]" removed;
    // empty for "[None]".
    static std::string cleanWord(const std::string& word);

private:
    void createGrammars(VoiceMenu& menu);
    void releaseGrammars(VoiceMenu& menu);
    void deactivateAll(VoiceMenu& menu);
    void selectMenu(VoiceMenu* menu);
    std::string heardWords() const;
    void show(const std::string& text);

    std::unique_ptr<plat::speech::SpeechEngine> _engine;
    bool _active = false;
    VoiceMenu _root;
    VoiceMenu* _current = &_root;
    bool _listening = false;
    std::vector<std::string> _heard;
};

extern SpeechRecognizer* theSpeechRecognizer;
