/*
 * Turns spoken words into actions by walking a tree of menus, where each word of a command is one
 * level. buildMenus() fills the tree from the mappings and, once activate() has succeeded, loads
 * one grammar per menu into the engine; activate() itself loads none, so the menus must be built
 * after it. While listen() is in force, poll() takes finished phrases, matches them against the
 * grammar of _current and either descends or performs the action and returns to the root. _heard
 * gathers the words of the command so far for the messages.
 */
#include "SoundUnit/SpeechRecognizer.h"

#include "platform/dbg.h"
#include "platform/speech/speech.h"

SpeechRecognizer* theSpeechRecognizer = nullptr;

namespace {
// The three callbacks belong to the process, not to one recognizer, so they can be set before a
// recognizer exists. Each may be empty and is tested before it is called.
SpeechRecognizer::MappingSource mappingSource;
SpeechRecognizer::ActionPerformer actionPerformer;
SpeechRecognizer::MessageSink messageSink;
}  // namespace

// Numbers the entries from 1 in map order, the same order entry() counts in, so a number the
// engine reports leads back to its word. Entries "fire" and "jump" give "1=fire" and "2=jump". The
// two methods must change together.
std::string VoiceMenu::grammarText() const {
    std::string text = plat::speech::kGrammarHeader;
    int n = 0;
    for (const auto& [word, e] : entries) text += std::to_string(++n) + "=" + word + "\n";
    return text;
}

// Walks the map to the n-th node. The pointer stays good until the tree is built again.
std::pair<const std::string, VoiceMenu::Entry>* VoiceMenu::entry(int n) {
    if (n < 1 || size_t(n) > entries.size()) return nullptr;
    auto it = entries.begin();
    std::advance(it, n - 1);
    return &*it;
}

void SpeechRecognizer::setMappingSource(MappingSource source) { mappingSource = std::move(source); }
void SpeechRecognizer::setActionPerformer(ActionPerformer performer) { actionPerformer = std::move(performer); }
void SpeechRecognizer::setMessageSink(MessageSink sink) { messageSink = std::move(sink); }

std::string SpeechRecognizer::cleanWord(const std::string& word) {
    // Tested before the brackets are stripped; afterwards the text would be "None" and pass as a
    // word to be spoken.
    if (word == "[None]") return std::string();
    std::string out;
    for (char c : word)
        if (c != '\n' && c != '\r' && c != '=' && c != '[' && c != ']') out += c;
    // Trims blanks at both ends but keeps those inside: " [Gear] up=" becomes "Gear up". Text of
    // nothing but blanks gives an empty string.
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

SpeechRecognizer::SpeechRecognizer() : SpeechRecognizer(plat::speech::createEngine()) {}
SpeechRecognizer::SpeechRecognizer(std::unique_ptr<plat::speech::SpeechEngine> engine) : _engine(std::move(engine)) {}

SpeechRecognizer::~SpeechRecognizer() {
    if (_engine) {
        // The handles are kept in the tree and the engine is still alive here, so unloading has to
        // happen before the members are destroyed.
        releaseGrammars(_root);
        if (_active) _engine->pause();
    }
}

bool SpeechRecognizer::activate(SoundUnit*) {
    if (_active) return true;
    if (!_engine) return false;
    // A failure leaves _active false, so a later call tries the engine again.
    const long r = _engine->activate();
    if (r != plat::speech::kOk) {
        plat::dbg::debugOut(plat::speech::errorText(r));
        return false;
    }
    // The engine waits paused until listen() resumes it.
    _engine->pause();
    _active = true;
    return true;
}

void SpeechRecognizer::buildMenus() {
    std::vector<VoiceMapping> mappings(kMaxMappings);
    const int n = mappingSource ? mappingSource(mappings.data(), kMaxMappings) : 0;
    // Clamps the count the source reports to the buffer: -1 becomes 0 and 300 becomes 256.
    mappings.resize(size_t(std::max(0, std::min(n, kMaxMappings))));
    buildMenus(mappings);
}

// Replaces the whole tree. The old grammars are unloaded first because their handles would be lost
// with the old menus, and _current goes back to the root because it may point into a sub menu that
// is being freed. If the recognizer was listening, it goes on with the new root menu.
void SpeechRecognizer::buildMenus(const std::vector<VoiceMapping>& mappings) {
    const bool wasListening = _listening;
    if (_engine) releaseGrammars(_root);
    _root = VoiceMenu();
    _current = &_root;
    _heard.clear();
    for (size_t m = 0; m < mappings.size() && m < size_t(kMaxMappings); ++m) {
        std::vector<std::string> words;
        for (const std::string& w : mappings[m].words) {
            std::string clean = cleanWord(w);
            // The first empty word ends the command, so "gear", "", "up" is stored as just "gear".
            if (clean.empty()) break;
            words.push_back(std::move(clean));
        }
        if (words.empty()) continue;
        VoiceMenu* menu = &_root;
        for (size_t i = 0; i < words.size(); ++i) {
            VoiceMenu::Entry& e = menu->entries[words[i]];
            if (i + 1 == words.size()) {
                // Two mappings with the same words share one entry, and the later one sets its
                // action.
                e.action = mappings[m].action;
            } else {
                // Commands with the same beginning share a menu: "gear up" and "gear down" both
                // hang below one "gear" entry.
                if (!e.subMenu) e.subMenu = std::make_unique<VoiceMenu>();
                menu = e.subMenu.get();
            }
        }
    }
    if (_active) {
        createGrammars(_root);
        if (wasListening) selectMenu(&_root);
    }
}

// Loads the sub menus first, then this menu. A menu whose grammar fails to load stays in the tree
// with handle 0, which the other methods take as nothing to activate, deactivate or unload. Needs
// an engine.
void SpeechRecognizer::createGrammars(VoiceMenu& menu) {
    for (auto& [word, e] : menu.entries)
        if (e.subMenu) createGrammars(*e.subMenu);
    int handle = 0;
    if (_engine->loadGrammar(menu.grammarText(), handle) == plat::speech::kOk) {
        menu.grammar = handle;
    } else {
        menu.grammar = 0;
        plat::dbg::debugOut("Speech: CAN'T CREATE GRAMMAR\n");
    }
}

void SpeechRecognizer::releaseGrammars(VoiceMenu& menu) {
    for (auto& [word, e] : menu.entries)
        if (e.subMenu) releaseGrammars(*e.subMenu);
    if (menu.grammar) _engine->unloadGrammar(menu.grammar);
    // Clearing the handle makes a second release of the same tree harmless.
    menu.grammar = 0;
}

void SpeechRecognizer::deactivateAll(VoiceMenu& menu) {
    if (menu.grammar) _engine->deactivateGrammar(menu.grammar);
    for (auto& [word, e] : menu.entries)
        if (e.subMenu) deactivateAll(*e.subMenu);
}

// Silences every menu before activating the given one, so words of another level cannot match.
// With null nothing is activated, but _current still returns to the root, which keeps it from ever
// being null.
void SpeechRecognizer::selectMenu(VoiceMenu* menu) {
    deactivateAll(_root);
    if (menu && menu->grammar) _engine->activateGrammar(menu->grammar);
    _current = &_root;
    _heard.clear();
}

void SpeechRecognizer::listen() {
    if (_listening || !_active) return;
    // The root grammar is made active before the engine resumes, so it is in place when the first
    // words arrive; stopListening() likewise deactivates before it pauses.
    selectMenu(&_root);
    _engine->resume();
    plat::dbg::debugOut("SpeechMenuManager: Activated\n");
    _listening = true;
}

void SpeechRecognizer::stopListening() {
    if (!_listening) return;
    selectMenu(nullptr);
    _engine->pause();
    plat::dbg::debugOut("SpeechMenuManager: Deactivated\n");
    _listening = false;
}

// Each phrase is one step down the tree, so a command of three words takes three phrases, possibly
// spread over several calls. The loop tests _listening again for each phrase because an action or
// message callback may have stopped listening.
void SpeechRecognizer::poll() {
    if (!_active || !_listening) return;
    plat::speech::Phrase phrase;
    // A bounded number a pass: an engine that never runs dry cannot hold the main loop.
    for (int i = 0; i < 16 && _listening && _engine->nextPhrase(phrase); ++i) {
        if (!phrase.hasResult || !_current->grammar) {
            // An unmatched phrase changes neither _current nor _heard, so the speaker can repeat
            // the word at the same level without starting over.
            onUnrecognized();
            continue;
        }
        int n = 0;
        const long r = _engine->parse(_current->grammar, phrase, n);
        if (r != plat::speech::kOk) plat::dbg::debugOut(plat::speech::errorText(r));
        // The number n is the one grammarText() wrote; one outside the menu gives null and counts
        // as unrecognized.
        auto* e = r == plat::speech::kOk ? _current->entry(n) : nullptr;
        if (!e) {
            onUnrecognized();
            continue;
        }
        if (_heard.size() < 3) _heard.push_back(e->first);
        // The sub menu decides before the action: if both "gear" and "gear up" are mapped, hearing
        // "gear" descends and does not perform its own action.
        if (e->second.subMenu) {
            // selectMenu() would not do here, as it resets _current and clears the words heard so
            // far.
            deactivateAll(_root);
            VoiceMenu* sub = e->second.subMenu.get();
            if (sub->grammar) _engine->activateGrammar(sub->grammar);
            _current = sub;
            onRecognized(0);
        } else {
            // Must come before selectMenu(), which clears the words this message shows.
            onRecognized(e->second.action);
            selectMenu(&_root);
        }
    }
}

std::string SpeechRecognizer::heardWords() const {
    std::string out;
    for (const std::string& w : _heard) out += (out.empty() ? "" : " ") + w;
    return out;
}

void SpeechRecognizer::show(const std::string& text) {
    if (messageSink) messageSink(text);
    plat::dbg::debugOut(text + "\n");
}

void SpeechRecognizer::onRecognized(int action) {
    show("Speech command recognized: " + heardWords());
    // Action 0 marks a step into a sub menu, or an entry without an action: the words are shown
    // and nothing is performed.
    if (action == 0) return;
    if (actionPerformer) actionPerformer(action);
    show("Speech command performed");
}

void SpeechRecognizer::onUnrecognized() {
    show("Speech command unrecognized: " + (_heard.empty() ? std::string("?say again?") : heardWords()));
}
