// Bytes as key mappings and a fake engine's stream: the text before the first NUL holds one
// mapping a line ("action|first|second|third"); every byte after it is heard (a command number,
// no result, or push to talk). No crash; every grammar handed to the engine reads back with one
// line for each of its menu's words; no message line longer than three words of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SoundUnit/SpeechRecognizer.h"
#include "platform/dbg.h"
#include "platform/speech/speech.h"

namespace {
void checkMenu(const VoiceMenu& menu, const plat::speech::FakeEngine& engine) {
    if (menu.grammar) {
        const std::vector<std::string>* words = engine.grammars().words(menu.grammar);
        if (!words || words->size() != menu.entries.size() + 1) __builtin_trap();
    }
    for (const auto& [word, e] : menu.entries) {
        if (word.find_first_of("\n\r=[]") != std::string::npos) __builtin_trap();
        if (e.subMenu) checkMenu(*e.subMenu, engine);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(bytes.find('\0'), bytes.size());
    std::vector<VoiceMapping> mappings;
    size_t at = 0;
    while (at < split) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos || end > split) end = split;
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        VoiceMapping m;
        size_t from = 0;
        for (int field = 0; field < 4; ++field) {
            size_t bar = line.find('|', from);
            if (bar == std::string::npos) bar = line.size();
            const std::string part = line.substr(from, bar - from);
            if (field == 0) m.action = std::atoi(part.c_str());
            else m.words[field - 1] = part;
            from = std::min(bar + 1, line.size());
        }
        mappings.push_back(m);
    }
    size_t longest = 0;
    std::vector<std::string> shown;
    plat::dbg::setSink([](const char*) {});
    SpeechRecognizer::setMessageSink([&](const std::string& text) { shown.push_back(text); });
    SpeechRecognizer::setActionPerformer([](int) {});
    {
        auto engine = std::make_unique<plat::speech::FakeEngine>();
        plat::speech::FakeEngine* fake = engine.get();
        SpeechRecognizer r(std::move(engine));
        r.activate(nullptr);
        r.buildMenus(mappings);
        checkMenu(r.rootMenu(), *fake);
        for (const VoiceMapping& m : mappings)
            for (const std::string& w : m.words) longest = std::max(longest, w.size());
        for (size_t i = split + 1; i < size; ++i) {
            const uint8_t b = data[i];
            if (b == 0xFE) r.listen();
            else if (b == 0xFD) r.stopListening();
            else if (b == 0xFC) r.buildMenus(mappings);
            else if (b == 0xFF) fake->feedNoResult();
            else fake->feed(b % 40);
            r.poll();
        }
        checkMenu(r.rootMenu(), *fake);
    }
    SpeechRecognizer::setMessageSink({});
    SpeechRecognizer::setActionPerformer({});
    plat::dbg::setSink({});
    for (const std::string& s : shown)
        if (s.size() > 40 + 3 * (longest + 1)) __builtin_trap();
    return 0;
}
