// Bytes as the two phrase tables, then every template built with arguments of every kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SoundUnit/PhraseArgs.h"
#include "SoundUnit/PhraseBuilder.h"
#include "SoundUnit/PhraseDictionaries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The first line feeds the particles, the rest the templates, so each file sees the other's words.
    const size_t split = bytes.find('\n');
    clearPhraseDictionaries();
    parsePhraseParticles(split == std::string::npos ? bytes : bytes.substr(0, split));
    parsePhraseParticles(bytes);
    parsePhraseTemplates(bytes);
    const int n = phraseTemplateCount();
    std::string keys[64];
    int count = n < 64 ? n : 0;
    if (n < 64 && getPhraseTemplates(keys, count)) {
        PhraseArgs a;
        for (int i = 0; i < 13; ++i) a.addText(std::to_string(i)), a.addInteger(i - 1), a.addReal(float(i) * 0.5f);
        PhraseBuilder b;
        for (int i = 0; i < count; ++i) {
            b.build(keys[i], a);
            if (b.count() > PhraseBuilder::kMaxParticles) __builtin_trap();
        }
    }
    return 0;
}
