/*
 * Fills two keyed tables from lines of text and answers lookups in them. Each line goes from
 * eachLine through a TextTokenizer to a small parser, which upper-cases the first word as the key
 * and stores what follows under it. Reading adds to what a table already holds, so several files
 * can be read one after another. Both tables are static data shared by every caller, and nothing
 * here locks them.
 */
#include "SoundUnit/PhraseDictionaries.h"

#include <cctype>
#include <unordered_map>
#include <vector>

#include "SoundUnit/TextTokenizer.h"
#include "platform/fs.h"

namespace {
template <typename V>
struct Dictionary {
    std::vector<std::string> order;  // newest first
    std::unordered_map<std::string, V> entries;

    void put(const std::string& key, V value) {
        // A key put again gets its new value in the map but no second place in order: putting A,
        // B, A leaves order as B, A.
        auto [it, added] = entries.insert_or_assign(key, std::move(value));
        (void)it;
        if (added) order.insert(order.begin(), key);
    }
    void clear() {
        order.clear();
        entries.clear();
    }
};

Dictionary<PhraseParticle>& particles() {
    static Dictionary<PhraseParticle> d;
    return d;
}
Dictionary<std::string>& templates() {
    static Dictionary<std::string> d;
    return d;
}

// Calls f(tokenizer) for each line that holds something; lines end at LF, a CR before it goes.
template <typename F>
int eachLine(const std::string& text, F f) {
    int n = 0;
    size_t at = 0;
    TextTokenizer t;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Characters past kMaxLine + 1 are dropped, not carried into another line, because the
        // next start is taken from the line feed.
        std::string line = text.substr(at, std::min(end - at, TextTokenizer::kMaxLine + 1));
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        t.setText(line);
        if (f(t)) ++n;
    }
    return n;
}
}  // namespace

std::string upperCopy(const std::string& s) {
    std::string u = s;
    // toupper is undefined for negative values, hence the unsigned char.
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

int parsePhraseParticles(const std::string& text) {
    return eachLine(text, [](TextTokenizer& t) {
        const std::string key = upperCopy(t.next());
        if (key.empty()) return false;
        PhraseParticle p;
        p.wave = t.next();
        t.skipBlanks();
        p.text = t.rest();
        particles().put(key, std::move(p));
        return true;
    });
}

int parsePhraseTemplates(const std::string& text) {
    return eachLine(text, [](TextTokenizer& t) {
        const std::string key = upperCopy(t.next());
        if (key.empty()) return false;
        t.skipBlanks();
        templates().put(key, t.rest());
        return true;
    });
}

bool readPhraseParticles(const std::string& path) {
    std::string text;
    // The parse count is dropped, so a readable file without entries also gives true.
    if (!plat::fs::readFile(path, text)) return false;
    parsePhraseParticles(text);
    return true;
}

bool readPhraseTemplates(const std::string& path) {
    std::string text;
    if (!plat::fs::readFile(path, text)) return false;
    parsePhraseTemplates(text);
    return true;
}

// The pointer aims into the map, whose entries stay put when others are added. It holds until
// clearPhraseDictionaries; redefining the key changes what it shows.
const PhraseParticle* findPhraseParticle(const std::string& upperKey) {
    auto it = particles().entries.find(upperKey);
    return it == particles().entries.end() ? nullptr : &it->second;
}

std::string getPhraseTemplate(const std::string& key) {
    auto it = templates().entries.find(key);
    return it == templates().entries.end() ? std::string() : it->second;
}

bool getPhraseTemplates(std::string* out, int& count) {
    const auto& order = templates().order;
    // count comes in as the room in out and is left unchanged on failure.
    if (count < int(order.size())) return false;
    for (size_t i = 0; i < order.size(); ++i) out[i] = order[i];
    count = int(order.size());
    return true;
}

int phraseTemplateCount() { return int(templates().order.size()); }
int phraseParticleCount() { return int(particles().order.size()); }

void clearPhraseDictionaries() {
    particles().clear();
    templates().clear();
}
