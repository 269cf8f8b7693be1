// Bytes as the phrase templates and the phrase properties' gate times, then every template and
// the bytes themselves expanded with echoing keyword handlers: no crash, and the expansion of a
// text never grows past what its calls and names can give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SoundUnit/PhraseDictionaries.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "radio/MissionSoundsManager.h"
#include "radio/PhraseKeywordRegistry.h"

namespace {
class Echo : public PhraseVariable, public PhraseFunction {
public:
    std::string& evaluate(std::string& result, CEntity*) override { return result = "V"; }
    std::string& call(std::string& result, CEntity*, const std::vector<std::string>& args) override {
        result = "F";
        for (const std::string& a : args) result += a.size() < 64 ? a : a.substr(0, 64);
        return result;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PhraseKeywordRegistry registry(0.0);
    static Echo echo;
    thePhraseKeywordRegistry = &registry;
    MissionSoundsManager& m = MissionSoundsManager::instance();
    for (const char* name : {"THIS", "A", "IF", "STR_CONCAT", "F", "X"}) {
        registry.registerVariable(name, &echo);
        registry.registerFunction(name, &echo);
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    clearPhraseDictionaries();
    parsePhraseTemplates(bytes);
    plat::fs::makeDirs("resource/SoundFiles");
    plat::fs::writeFileAtomic("resource/SoundFiles/PhraseProperties.trx", bytes);
    plat::ini::clearCache();
    m.readPhraseProperties();
    std::vector<std::string> keys(static_cast<size_t>(phraseTemplateCount()));
    int count = int(keys.size());
    if (!keys.empty() && !getPhraseTemplates(keys.data(), count)) __builtin_trap();
    size_t longest = bytes.size();
    for (int i = 0; i < count; ++i) longest = std::max(longest, getPhraseTemplate(keys[size_t(i)]).size());
    std::string out;
    for (int i = 0; i < count; ++i) {
        m.expand(out, getPhraseTemplate(keys[size_t(i)]), nullptr);
        // A phrase name gives one other template's expansion; in a template each token gives at
        // most its own text and a blank, a "V", or an "F" with its arguments cut to 64.
        if (out.size() > 66 * (longest + 2)) __builtin_trap();
    }
    m.expand(out, bytes, nullptr);
    return 0;
}
