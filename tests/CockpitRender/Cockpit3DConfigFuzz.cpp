// Fuzz target: bytes as the 3D cockpit's cockpit.ibx, the part list made of the names it reads
// plus every byte-pair name, then bound and animated for 10 frames. No crash, at most four
// frame parts per lamp, finite angles.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CockpitRender/CR3DCockpit.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "tests/support/FuzzFolder.h"

namespace {

// Aborts so that the fuzzer records a failed rule as a crash; unlike assert, it also works in
// builds with NDEBUG.
void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::log::setStderrLevel(plat::log::Level::Error);
    static const FuzzFolder folder("vexa_fuzz_cockpit3d");
    static const std::string dir = [] {
        std::filesystem::create_directories(folder.path + "/Jet/3DCockpit");
        return folder.path;
    }();
    // The temporary stream closes at the end of the statement, so the file is complete before load
    // reads it. Truncation keeps a longer earlier input from leaving its tail behind.
    std::ofstream(dir + "/Jet/3DCockpit/cockpit.ibx", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Every run uses the same path, so a cached parse would hide the new bytes.
    plat::ini::clearCache();
    CockpitPanelConfig panel;
    panel.cockpitsFolder = dir + "/";
    panel.cockpitFolder = dir + "/Jet/";
    CR3DCockpit cockpit;
    cockpit.load(panel);
    // The model's parts: what the settings name (so the bindings take), up to the part limit.
    static int frames[CR3DCockpit::kMaxParts];
    std::vector<NodeTableEntry> nodes;
    for (const std::string& n : cockpit.config().names) {
        if (int(nodes.size()) >= CR3DCockpit::kMaxParts) break;
        NodeTableEntry e;
        std::snprintf(e.name, sizeof e.name, "%s", n.c_str());
        // The address of a distinct int stands for a model frame. It serves only as an identity
        // and must not be dereferenced as a ModelFrame.
        e.frame = reinterpret_cast<ModelFrame*>(&frames[nodes.size()]);
        // The first three bytes give the position; bytes the input lacks count as zero.
        for (int k = 0; k < 3; ++k) e.position[k] = size > size_t(k) ? float(data[k]) : 0.0f;
        e.forward[1] = 1, e.up[2] = 1;
        nodes.push_back(e);
    }
    // Comes after load, because the parts are matched with the names the settings gave.
    cockpit.adopt(&frames[0], nodes.data(), int(nodes.size()), nullptr, 0, panel);
    check(cockpit.partCount() <= CR3DCockpit::kMaxParts);
    for (int i = 0; i < CR3DInstruments::kLamps; ++i) check(cockpit.instruments().lamp(i).frames <= 4);
    for (int i = 0; i < CR3DInstruments::kSmallLamps; ++i) check(cockpit.instruments().smallLamp(i).frames <= 4);
    CockpitDisplayData d;
    int32_t lights[CockpitDisplayData::kLightCount];
    // The lowest bit of each byte switches one lamp.
    for (int i = 0; i < CockpitDisplayData::kLightCount; ++i) lights[i] = size > size_t(i) ? data[i] & 1 : 0;
    d.setWarningLights(lights);
    d.setAltitudeFeet(size ? float(data[0]) * 100.0f : 0.0f);
    static DisplayObject models[CR3DCockpit::kMaxModels], parts[CR3DCockpit::kMaxParts];
    // Steps of 33 ms, so the frames run from 0 to 297 ms.
    for (int f = 0; f < 10; ++f) {
        int mc = 0, pc = 0;
        check(cockpit.drawList(uint32_t(f * 33), d, models, mc, parts, pc));
        check(mc <= CR3DCockpit::kMaxModels && pc <= CR3DCockpit::kMaxParts);
        // One NaN or infinite angle in any part fails the run.
        for (int i = 0; i < pc; ++i)
            check(std::isfinite(parts[i].pitch) && std::isfinite(parts[i].heading) && std::isfinite(parts[i].roll));
    }
    return 0;
}
