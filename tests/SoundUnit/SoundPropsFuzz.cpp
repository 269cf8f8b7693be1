// Fuzz target: bytes as SoundProp.trx. Every record kept must hold a bounded name, variants
// 0..5 and a known loop mode.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "SoundUnit/SpeechManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unordered_map<uint32_t, SoundProperties> props;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int n = parseSoundProperties(text, props, "fuzz");
    if (n != int(props.size())) std::abort();
    for (const auto& [id, p] : props) {
        if (p.soundId != id || p.wave.size() > SpeechManager::kMaxWaveName) std::abort();
        if (p.variants < 0 || p.variants > 5 || p.loopMode < 0 || p.loopMode > 2) std::abort();
    }
    return 0;
}
