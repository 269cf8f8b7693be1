/*
 * Keeps one process-wide map of weapon flight records, filled from an ini file and searched by
 * number. Loading empties the map, the debug values and the set of reported subtypes before it
 * reads, so nothing of an earlier file survives. A lookup tries the most specific key first and
 * ends at a shared default record, so it returns a usable reference even from an empty table. The
 * map owns the records, so callers must not keep a reference across a reload, a clear or a
 * replaced key.
 */
#include "Weapons/WeaponMotionParams.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "kernel/DebugLogStream.h"
#include "kernel/FileStamp.h"
#include "kernel/SimSettings.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/ini.h"

namespace {

// Both sinks get the text, but only the platform's debug output gets the file name in front.
void logLine(const std::string& text) {
    debugLog() << text << debugEndl;
    plat::dbg::debugOut("Weapons.ibx: " + text + "\n");
}

// Subtypes whose missing record was reported since the last load.
std::set<int>& reportedMissing() {
    static std::set<int> s;
    return s;
}

// Lives outside the map, so a reference to it stays valid when the table's own records are
// dropped.
const WeaponMotionParams::Record& defaultRecord() {
    static const WeaponMotionParams::Record r;
    return r;
}

// Text that does not start with a number reads as 0, like a missing key. The range is checked
// while the value is still a double: 1e39 is finite there but too large for a float, so it is
// logged and read as 0 before the narrowing cast.
float readFloat(const plat::ini::View& view, const char* section, const char* key) {
    char buf[256];
    view.getString(section, key, "0.0", buf, sizeof buf);
    const double v = std::strtod(buf, nullptr);
    if (!std::isfinite(v) || std::fabs(v) > 3.4e38) {
        logLine(std::string("[") + section + "] " + key + " is not a finite number; read as 0");
        return 0.0f;
    }
    return static_cast<float>(v);
}

}  // namespace

WeaponMotionParams& WeaponMotionParams::instance() {
    static WeaponMotionParams table;
    return table;
}

std::string WeaponMotionParams::fileNameFor(const std::string& folder) {
    // "Data" and "Data\" both give "Data\Weapons.ibx". The empty test must come first, because
    // back() needs at least one character.
    if (!folder.empty() && folder.back() == '\\') return folder + "Weapons.ibx";
    return folder + "\\Weapons.ibx";
}

bool WeaponMotionParams::load() {
    return loadFile(fileNameFor(readSimSettingString("Weapons", "weaponsPath", "WeaponsMotion")));
}

bool WeaponMotionParams::loadFile(const std::string& path) {
    WeaponMotionParams& t = instance();
    // Raised before the file is looked for, so a failed load counts as well.
    ++t._loads;
    t._path = path;
    t._records.clear();
    reportedMissing().clear();
    for (float& v : t._values) v = 0.0f;
    const bool found = plat::fs::exists(path);
    // The stamp result is only recorded for isVerified(); reading below depends on the file's
    // existence alone.
    t._verified = found && verifyStamp(plat::fs::resolve(path));
    if (!found) {
        logLine("cannot open " + path + "; every weapon takes the default parameters");
        return false;
    }
    t.read(path);
    return true;
}

void WeaponMotionParams::read(const std::string& path) {
    const plat::ini::View view(path);
    for (int n = 0; n <= kLastSection; ++n) {
        char section[24];
        std::snprintf(section, sizeof section, "WEAPON%03d", n);
        const int type = int(view.getInt(section, "type", 0));
        // Sections must be numbered without gaps: a missing type reads as 0 and ends the scan, so
        // without WEAPON005 nothing from WEAPON006 on is read.
        if (type == 0) break;
        auto r = std::make_unique<Record>();
        r->chaseType = int(view.getInt(section, "_chaseType", 1));
        r->endType = int(view.getInt(section, "_endType", 1));
        r->maxNumInAir = int(view.getInt(section, "_maxNumInAir", 1));
        // Values outside the range are moved to the nearer limit: 0 becomes 1, 300 becomes 256.
        if (r->maxNumInAir < 1 || r->maxNumInAir > kMaxNumInAirLimit) {
            const int kept = r->maxNumInAir < 1 ? 1 : kMaxNumInAirLimit;
            logLine(std::string("[") + section + "] _maxNumInAir " + std::to_string(r->maxNumInAir) +
                    " is outside 1.." + std::to_string(kMaxNumInAirLimit) + "; " + std::to_string(kept) + " kept");
            r->maxNumInAir = kept;
        }
        r->highAngleTurn = int(view.getInt(section, "_highAngleTurn", 0));
        r->absAcceleration = readFloat(view, section, "_absAcceleration");
        r->absAccelerationBeta = readFloat(view, section, "_absAccelerationBeta");
        r->absDeceleration = readFloat(view, section, "_absDeceleration");
        r->timeAcceleration = readFloat(view, section, "_timeAcceleration");
        r->timeConstVel = readFloat(view, section, "_timeConstVel");
        r->timeConstOrientation = readFloat(view, section, "_timeConstOrientation");
        r->timeDecceleration = readFloat(view, section, "_timeDecceleration");
        r->rollRate = readFloat(view, section, "_rollRate");
        r->spiralAccel = readFloat(view, section, "_spiralAccel");
        r->spiralAccelBeta = readFloat(view, section, "_spiralAccelBeta");
        r->limitVel = readFloat(view, section, "_limitVel");
        r->limitDist = readFloat(view, section, "_limitDist");
        r->velocityJump = readFloat(view, section, "_velocityJump");
        r->reactionTime = readFloat(view, section, "_reactionTime");
        r->fireEndVec[0] = readFloat(view, section, "_fireEndVecX");
        r->fireEndVec[1] = readFloat(view, section, "_fireEndVecY");
        r->fireEndVec[2] = readFloat(view, section, "_fireEndVecZ");
        r->fireReleaseInterval = readFloat(view, section, "_fireReleaseInterval");
        r->absReleaseAcceleration = readFloat(view, section, "_absReleaseAcceleration");
        r->timeRelease = readFloat(view, section, "_timeRelease");
        // A repeated key keeps the first record.
        _records.emplace(type, std::move(r));
    }
    for (int i = 0; i < kValueCount; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "_debugParam%03d", i);
        _values[i] = readFloat(view, "DEBUGDATA", key);
    }
}

const WeaponMotionParams::Record& WeaponMotionParams::lookup(int subtype, int variant) {
    WeaponMotionParams& t = instance();
    // With the override on, subtype and variant play no part in the search. If its record is
    // absent, the default is returned without trying the subtype's own record.
    if (t._values[2] == 1.0f) {
        auto it = t._records.find(kOverrideKey);
        if (it != t._records.end()) return *it->second;
    } else {
        // Subtype 12 with variant 3 looks for 3012, then for 12. The key is formed in 64 bits
        // because a large variant would overflow an int; a key outside the int range skips the
        // first search but still gets the second.
        const long long key = static_cast<long long>(subtype) + 1000LL * variant;
        auto it = key >= INT32_MIN && key <= INT32_MAX ? t._records.find(int(key)) : t._records.end();
        if (it != t._records.end()) return *it->second;
        it = t._records.find(subtype);
        if (it != t._records.end()) return *it->second;
    }
    // insert() reports true only for a new entry, and the entry is the subtype alone, so a second
    // variant of the same subtype is not logged again.
    if (reportedMissing().insert(subtype).second)
        logLine("no parameters for weapon subtype " + std::to_string(subtype) + "; the defaults apply");
    return defaultRecord();
}

// Tests the exact key, without the variant fallback or the override, so false here does not mean
// that lookup() would return the default.
bool WeaponMotionParams::has(int key) { return instance()._records.count(key) != 0; }

float WeaponMotionParams::value(int index) {
    return index >= 0 && index < kValueCount ? instance()._values[index] : 0.0f;
}

bool WeaponMotionParams::isVerified() { return instance()._verified; }

const std::string& WeaponMotionParams::filePath() { return instance()._path; }

int WeaponMotionParams::loadCount() { return instance()._loads; }

// Replaces a record already under the key, whereas reading a file keeps the first one.
void WeaponMotionParams::setRecord(int key, const Record& record) {
    instance()._records[key] = std::make_unique<Record>(record);
}

void WeaponMotionParams::setValue(int index, float v) {
    if (index >= 0 && index < kValueCount) instance()._values[index] = v;
}

// The path and the load count stay as they were.
void WeaponMotionParams::clear() {
    WeaponMotionParams& t = instance();
    t._records.clear();
    for (float& v : t._values) v = 0.0f;
    t._verified = false;
    reportedMissing().clear();
}
