/*
 * Turns the text of an ini entry into a bounded int, or hands it out as a string, asking the
 * platform layer anew on every call through one path held for the whole process.
 */
#include "camera/CameraSettings.h"

#include <cctype>
#include <cstdint>

#include "platform/ini.h"
#include "platform/log.h"

namespace {
std::string& settingsFile() {
    static std::string path = ".\\camera.ini";
    return path;
}
}  // namespace

const std::string& CameraSettings::file() { return settingsFile(); }
void CameraSettings::setFile(const std::string& path) { settingsFile() = path; }

int CameraSettings::readInt(const char* section, const char* key, int def, int lo, int hi) {
    // Read as text: the platform's number read answers an unsigned pattern, which turns -1 into
    // four billion, and wraps long digit runs.
    char text[64];
    // This marker tells an absent key from a present one. Text with no leading digits is present
    // and parses as 0, not as def.
    static const char kMissing[] = "\x01";
    plat::ini::getString(section, key, kMissing, text, sizeof text, file().c_str());
    int64_t value = def;
    if (text[0] != '\x01' || text[1] != '\0') {
        const char* p = text;
        bool negative = false;
        if (*p == '-' || *p == '+') negative = *p++ == '-';
        int64_t v = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            // Growth stops once v has reached ten billion, while the loop still eats the digits.
            // Such a value fits int64_t yet lies beyond int, so it clamps to a bound instead of
            // wrapping.
            if (v < 10000000000LL) v = v * 10 + (*p - '0');
            ++p;
        }
        value = negative ? -v : v;
    }
    // The default passes through here too, so a def outside lo..hi is also clamped and logged.
    if (value < lo || value > hi) {
        const int64_t clamped = value < lo ? lo : hi;
        plat::log::warning("camera.ini [%s] %s = %lld is outside %d..%d; using %lld", section, key,
                           static_cast<long long>(value), lo, hi, static_cast<long long>(clamped));
        value = clamped;
    }
    return static_cast<int>(value);
}

void CameraSettings::readString(const char* section, const char* key, const char* def, char* buf, uint32_t size) {
    plat::ini::getString(section, key, def, buf, size, file().c_str());
}
