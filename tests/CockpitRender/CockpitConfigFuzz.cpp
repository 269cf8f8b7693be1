// Fuzz target: bytes as a cockpit's cockpit.ibx, or (first byte odd) as its panel.ibx over a
// fixed layout. No crash, and every count stays within its record.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CockpitRender/CockpitPanelConfig.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "tests/support/FuzzFolder.h"

namespace {

const std::string& root() {
    static const FuzzFolder folder("vexa_fuzz_cockpit");
    static const std::string r = [] {
        std::filesystem::create_directories(folder.path + "/Jet/00");
        std::ofstream(folder.file("Cockpits.ibx")) << "[COCKPITS]\r\nCockpit000=Jet\r\n";
        return folder.path;
    }();
    return r;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// A ".." folder anywhere in the path; a name that only holds two dots ("Night..Blue") is not one.
bool climbsOut(const std::string& path) {
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (path.compare(start, i - start, "..") == 0) return true;
            start = i + 1;
        }
    return false;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::log::setStderrLevel(plat::log::Level::Error);
    const std::string dir = root();
    static const bool oddEntries = [&] {
        // cockpit.ibx as a folder, a pipe or a link to nothing: the defaults, without a hang.
        readEachOddEntry(dir + "/Jet/cockpit.ibx", [&] {
            plat::ini::clearCache();
            CockpitPanelConfig config;
            check(config.load(dir + "/", 0, 0) == 1);
            check(config.panel.width > 0 && config.panel.height > 0);
        });
        return true;
    }();
    (void)oddEntries;
    std::error_code ec;
    std::filesystem::remove(dir + "/Jet/panel.ibx", ec);
    if (size > 0 && (data[0] & 1)) {
        put(dir + "/Jet/panel.ibx", data + 1, size - 1);
        std::ofstream(dir + "/Jet/cockpit.ibx", std::ios::trunc) << "[LIGHT000]\r\nActive=1\r\n";
    } else {
        put(dir + "/Jet/cockpit.ibx", data, size);
    }
    plat::ini::clearCache();
    CockpitPanelConfig config;
    check(config.load(dir + "/", 0, 0) == 1);
    for (const CockpitLamp& l : config.lights) check(l.numFrames >= 0 && l.numFrames <= CockpitLamp::kMaxFrames);
    for (const CockpitLamp& l : config.smallLights) check(l.numFrames >= 0 && l.numFrames <= CockpitLamp::kMaxFrames);
    check(config.cyclingLamp.numFrames <= CockpitLamp::kMaxFrames && config.cyclingLamp.cycleFrames <= CockpitLamp::kMaxFrames);
    for (const CockpitGauge& g : config.gauges) check(g.needleCount <= CockpitGauge::kMaxNeedles);
    check(config.activeMfdCount >= 0 && config.activeMfdCount <= CockpitPanelConfig::kMfdCount);
    check(config.layoutFolder.empty() || config.layoutFolder.rfind(dir + "/", 0) == 0);
    check(!climbsOut(config.layoutFolder));
    return 0;
}
