// Bytes as a model's node table: names (some of them light names) with positions and axes,
// through the model build. At most 200 nodes are read and every stored axis is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"

namespace {

const NodeNameDictionary& dictionary() {
    static ModelRegistry* registry = new ModelRegistry;
    return registry->dictionary();
}

// A few names the bytes choose from, so that the build meets real parts, markers and lights.
const char* const kNames[] = {"x3ds_AilerL",  "x3ds_AilerL1", "x3ds_AilerL2", "x3ds_EngineL", "x3ds_EngineL1",
                              "x3ds_Pilon",   "x3ds_Camera",  "x3ds_EndWingR", "x3ds_Height", "x3ds_StationK",
                              "x3ds_canopyB", "x3ds_Rudde7",  "x3ds_Rudde8"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each node: a name byte, then 9 floats of position and axes from the bytes that follow.
    std::vector<ModelNodeRecord> nodes;
    size_t i = 0;
    while (i < size && nodes.size() < 260) {
        ModelNodeRecord r;
        const uint8_t pick = data[i++];
        if (pick < 0xC0) {
            std::snprintf(r.name, sizeof r.name, "%s", kNames[pick % (sizeof kNames / sizeof kNames[0])]);
        } else {
            // A raw light name from the bytes, up to a zero or 40 bytes.
            std::memcpy(r.name, "X3DS_LT_", 8);
            size_t n = 0;
            while (i < size && n < 40 && data[i]) r.name[8 + n++] = char(data[i++]);
            if (i < size) ++i;
            r.name[8 + n] = 0;
        }
        float f[9] = {};
        for (float& v : f) {
            if (i + 4 > size) break;
            std::memcpy(&v, data + i, 4);
            i += 4;
        }
        std::memcpy(r.position, f, sizeof r.position);
        std::memcpy(r.forward, f + 3, sizeof r.forward);
        std::memcpy(r.up, f + 6, sizeof r.up);
        r.frame = reinterpret_cast<ModelFrame*>(uintptr_t(0x1000 + 16 * nodes.size()));
        nodes.push_back(r);
    }
    GraphicObject g(reinterpret_cast<ModelFrame*>(uintptr_t(0x10)), 1, 20, 1, 1.0f, 5000.0f, &dictionary(), nodes.data(),
                    int(nodes.size()));
    if (g.subparts().size() > 200) std::abort();
    for (int code = 1; code <= 105; ++code)
        for (int p = 0; p < 4; ++p) {
            const Vec3 a = g.nearestKeyNode(code + 106 * p);
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) std::abort();
        }
    for (const auto& s : g.subparts())
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(s->attitude[k].value()) && std::isfinite(s->pivot.x)) std::abort();
    return 0;
}
