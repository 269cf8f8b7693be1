/*
 * Reads typed settings by section and key from files addressed by their index in one lazily
 * created SimSettings. The readers reset a shared text buffer, pick the path and leave the lookup
 * to the platform's INI functions; bool goes through the int reader and float through the string
 * reader. An index not in use yields the default.
 */
#include "kernel/SimSettings.h"

#include <cstring>
#include <memory>

#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"

namespace {
std::unique_ptr<SimSettings>& holder() {
    static std::unique_ptr<SimSettings> p;
    return p;
}
// filePath returns a reference, so its empty answer needs a string that outlives the call.
const std::string kNoPath;
}  // namespace

// Built from the program's own path, so the current working directory does not matter.
std::string programFolderFile(const std::string& name) {
    plat::sys::SplitPath sp = plat::sys::splitPath(plat::sys::programPath());
    return sp.drive + sp.dir + name;
}

SimSettings::SimSettings() {
    result_[0] = '\0';
    files_.push_back(programFolderFile("sim.ibx"));
}

SimSettings& SimSettings::instance() {
    auto& p = holder();
    if (!p) p.reset(new SimSettings());
    return *p;
}

// Drops added files too, so indexes from addFile must be obtained again, and ends the life of any
// string result still held.
void SimSettings::destroy() { holder().reset(); }

int SimSettings::addFile(const std::string& name) {
    // Entry 0 counts towards the limit: the first added file gets index 1 and the last possible
    // one 14.
    if (count() >= kMaxFiles) {
        plat::dbg::debugOut("SimSettings: settings file list is full, refused: " + name + "\n",
                            plat::log::Level::Warning);
        return -1;
    }
    files_.push_back(programFolderFile(name));
    return count() - 1;
}

const std::string& SimSettings::filePath(int index) const {
    if (index < 0 || index >= count()) return kNoPath;
    return files_[static_cast<size_t>(index)];
}

int readSimSettingInt(const char* section, const char* key, int def, int fileIndex) {
    SimSettings& s = SimSettings::instance();
    // An int or bool read also empties the shared buffer, so copy an earlier string result before
    // calling.
    s.resetResult();
    const std::string& file = s.filePath(fileIndex);
    if (file.empty()) return def;
    return static_cast<int>(plat::ini::getInt(section, key, def, file.c_str()));
}

bool readSimSettingBool(const char* section, const char* key, bool def, int fileIndex) {
    return readSimSettingInt(section, key, def ? 1 : 0, fileIndex) != 0;
}

const char* readSimSettingString(const char* section, const char* key, const char* def, int fileIndex) {
    SimSettings& s = SimSettings::instance();
    // The buffer is cleared before def is read, so a def pointing at an earlier result would
    // arrive empty.
    char* out = s.resetResult();
    const char* d = def ? def : "";
    const std::string& file = s.filePath(fileIndex);
    if (file.empty()) {
        std::strncpy(out, d, SimSettings::kResultSize - 2);
        // strncpy writes no terminator when the default fills all 254 characters.
        out[SimSettings::kResultSize - 2] = '\0';
        return out;
    }
    plat::ini::getString(section, key, d, out, SimSettings::kResultSize - 1, file.c_str());
    return out;
}

float readSimSettingFloat(const char* section, const char* key, float def) {
    // The default travels as text; 20 digits are enough to bring the same float back.
    std::string text = plat::crt::gcvt(static_cast<double>(def), 20);
    const char* v = readSimSettingString(section, key, text.c_str(), 0);
    return static_cast<float>(plat::crt::atof(v));
}

int addSimSettingsFile(const std::string& name) { return SimSettings::instance().addFile(name); }

float readKeyboardSensitivity() {
    // A setting below 1 would make the ramps divide by zero: it counts as 1.
    const int tenths = readSimSettingInt("Debug", "KbdSensitiviy", 2, 0);
    return static_cast<float>(tenths < 1 ? 1 : tenths) * 0.1f;
}

// The value stays fixed for the whole run, even after SimSettings::destroy(); the default of 2
// gives 0.2.
float keyboardSensitivity() {
    static const float value = readKeyboardSensitivity();
    return value;
}
