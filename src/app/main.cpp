// Headless start of the program until the application frame exists: it makes its own folder
// the working folder, reads sim.ibx through the simulation settings readers, reports what it
// read and exits.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace {

void reportPath(const char* section, const char* key, const char* def) {
    const std::string value = readSimSettingString(section, key, def, 0);
    const bool present = !value.empty() && plat::fs::exists(value);
    std::printf("[%s] %s = %s%s\n", section, key, value.empty() ? "(empty)" : value.c_str(),
                value.empty() ? "" : (present ? "" : "  (not found)"));
}

}  // namespace

int main(int argc, char** argv) {
    plat::sys::setCommandLine(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: vexa\nRuns from its own folder with the settings in sim.ibx there.\n");
            return 0;
        }
        std::fprintf(stderr, "vexa: unexpected argument '%s' (try --help)\n", argv[i]);
        return 2;
    }

    const std::string folder = plat::sys::programDir();
    if (!plat::sys::setWorkingDir(folder)) {
        std::fprintf(stderr, "vexa: cannot make %s the working folder\n", folder.c_str());
        return 1;
    }
    std::printf("program folder: %s\n", folder.c_str());

    const std::string& settings = SimSettings::instance().filePath(0);
    if (!fileExists(settings)) {
        std::fprintf(stderr, "vexa: %s not found; built-in defaults in use\n", settings.c_str());
    } else {
        std::printf("settings: %s\n", settings.c_str());
    }

    reportPath("MENU", "VEXADataPath", "");
    reportPath("MENU", "DataPath", "");
    reportPath("MENU", "BriefingPath", "");
    reportPath("Path", "AircraftDb_Path", "");
    reportPath("Scenario", "MissionsDirectory", "missions");
    reportPath("Scenario", "SoundDirectory", "");
    reportPath("Scenario", "TableIniFile", "");
    reportPath("Sound", "SoundFilesPath", "N/A");
    reportPath("Weapons", "weaponsPath", "");
    std::printf("[Debug] IsValidWithoutDll = %d\n", readSimSettingInt("Debug", "IsValidWithoutDll", 1, 0));
    std::printf("[Debug] KbdSensitiviy: keyboard ramp %.1f s\n", keyboardSensitivity());
    std::printf("free disk space: %d KB\n", getFreeDiskSpace());
    std::printf("the application frame is not built yet: nothing more to run\n");
    return 0;
}
