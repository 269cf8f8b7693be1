#include "Weapons/WeaponMotionParams.h"

#include <map>
#include <utility>

#include "kernel/SimSettings.h"
#include "platform/fs.h"

namespace {
int loads = 0;
std::string path;
}  // namespace

bool WeaponMotionParams::load() {
    ++loads;
    std::string folder = readSimSettingString("Weapons", "weaponsPath", "");
    path = folder.empty() ? std::string("Weapons.ibx") : folder + "\\Weapons.ibx";
    return plat::fs::exists(path);
}

int WeaponMotionParams::loadCount() { return loads; }

const std::string& WeaponMotionParams::filePath() { return path; }

namespace {
float g_values[WeaponMotionParams::kValueCount] = {};
}  // namespace

float WeaponMotionParams::value(int index) { return index >= 0 && index < kValueCount ? g_values[index] : 0.0f; }

void WeaponMotionParams::setValue(int index, float v) {
    if (index >= 0 && index < kValueCount) g_values[index] = v;
}

namespace {
std::map<std::pair<int, int>, WeaponMotionParams::Record>& records() {
    static std::map<std::pair<int, int>, WeaponMotionParams::Record> r;
    return r;
}
}  // namespace

WeaponMotionParams::Record WeaponMotionParams::lookup(int type, int variant) {
    auto it = records().find({type, variant});
    return it == records().end() ? Record() : it->second;
}

void WeaponMotionParams::setRecord(int type, int variant, const Record& record) { records()[{type, variant}] = record; }
