// Effects project files over arbitrary bytes: no crash, effects made only for the objects the
// file names, on the recording device.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/input/ff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const plat::ff::Project p = plat::ff::Project::parse(text);
    plat::ff::RecordingDevice device;
    for (const char* name : {"Attack", "Crash", "Spin", "Injured", "Nothing"}) {
        const std::vector<plat::ff::Effect*> made = p.createEffects(device, name);
        const std::vector<plat::ff::EffectDesc>* o = p.object(name);
        if (made.size() != (o ? o->size() : 0)) std::abort();
        for (plat::ff::Effect* e : made) e->start(1, 0);
    }
    if (p.objectCount() > size) std::abort();
    return 0;
}
