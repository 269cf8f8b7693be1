/*
 * Answers INI reads from parsed files held in memory and hands whatever it cannot answer to the
 * platform's profile functions. The first read of a file makes load() refresh its twin, parse it
 * and fill a slot, but that read itself is still answered by the profile functions; later ones
 * come from the slot. A hit does not look at the disk, so an edited INI is noticed only once its
 * slot has been emptied or reused.
 */
#include "kernel/CachedProfile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/SimSettings.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {
constexpr uint32_t kListSize = 4000;
constexpr uint32_t kValueSize = 260;

void putTwinString(std::string& out, const std::string& s) {
    // The length counts the NUL: "ab" is stored as 3, 'a', 'b', NUL.
    plat::le::put32(out, uint32_t(s.size() + 1));
    out.append(s);
    out.push_back('\0');
}

// Splits a double-NUL list into its names.
std::vector<std::string> splitList(const char* buf, uint32_t n) {
    std::vector<std::string> names;
    uint32_t i = 0;
    while (i < n && buf[i] != '\0') {
        std::string name(buf + i);
        i += uint32_t(name.size()) + 1;
        names.push_back(std::move(name));
    }
    return names;
}
}  // namespace

CachedProfile& CachedProfile::instance() {
    static CachedProfile c;
    return c;
}

CachedProfile::CachedProfile() { reloadEveryRead_ = readSimSettingInt("Debug", "UpdateIniFiles", 0, 0) != 0; }

void CachedProfile::clear() {
    for (Slot& s : slots_) s = Slot();
}

int CachedProfile::findSlot(const char* file) const {
    // An empty path marks a free slot. Letter case is ignored, but paths are not otherwise
    // normalised, so two spellings of one file take two slots.
    for (int i = 0; i < kSlots; ++i)
        if (!slots_[i].path.empty() && plat::crt::stricmp(slots_[i].path.c_str(), file) == 0) return i;
    return -1;
}

bool CachedProfile::isCached(const char* file) const { return file && findSlot(file) >= 0; }

std::string CachedProfile::twinPathFor(const std::string& iniPath) {
    plat::sys::SplitPath sp = plat::sys::splitPath(iniPath);
    return sp.drive + sp.dir + sp.name + ".bin";
}

bool CachedProfile::parseTwin(const std::string& bytes, Content& content) {
    content.clear();
    plat::le::Reader r(bytes.data(), bytes.size());
    while (r.remaining() > 0) {
        std::string field[3];
        for (std::string& f : field) {
            uint32_t len;
            // The length is checked against the bytes left before anything is copied, and zero is
            // refused because even an empty string has its NUL.
            if (!r.u32(len) || len == 0 || len > kMaxTwinString || len > r.remaining()) {
                content.clear();
                return false;
            }
            f.assign(bytes.data() + r.pos(), len - 1);
            r.skip(len);
            if (bytes[r.pos() - 1] != '\0' || f.find('\0') != std::string::npos) {
                content.clear();
                return false;
            }
        }
        // If a section and key occur twice, the later record wins.
        content[field[0]][field[1]] = field[2];
    }
    return true;
}

void CachedProfile::load(const std::string& file) {
    const std::string twin = twinPathFor(file);
    if (!refreshTwin(file, twin)) return;
    std::string bytes;
    if (!plat::fs::readFile(twin, bytes)) return;
    Content content;
    if (!parseTwin(bytes, content)) {
        // A damaged twin is thrown away and written again from its INI file.
        plat::dbg::debugOut("CachedProfile: damaged twin discarded: " + twin + "\n", plat::log::Level::Warning);
        // Deleting comes first because refreshTwin() would otherwise accept the damaged twin for
        // its matching time. There is one retry; if that fails no slot is filled, and the next
        // read tries again.
        plat::fs::deleteFile(twin);
        if (!refreshTwin(file, twin) || !plat::fs::readFile(twin, bytes) || !parseTwin(bytes, content)) return;
    }
    const uint32_t now = plat::time::tickMs();
    int victim = 0;
    uint32_t oldest = 0;
    for (int i = 0; i < kSlots; ++i) {
        // Unsigned subtraction survives the tick counter's wrap: now = 5 and lastUse = 0xFFFFFFFB
        // give an age of 10. An unused slot has lastUse 0, so its age is now itself, which
        // normally makes it the first choice.
        uint32_t age = now - slots_[i].lastUse;  // wrap-safe
        if (i == 0 || age > oldest) {
            oldest = age;
            victim = i;
        }
    }
    Slot& s = slots_[victim];
    s = Slot();
    s.path = file;
    s.lastUse = now;
    s.content = std::move(content);
}

uint32_t CachedProfile::getString(const char* section, const char* key, const char* def, char* buf, uint32_t size,
                                  const char* file) {
    auto fallback = [&] { return plat::ini::getString(section, key, def, buf, size, file); };
    if (!file || !buf || size == 0) return fallback();
    // Emptying the slots turns this read into a miss, so the profile functions answer it from the
    // file.
    if (reloadEveryRead_) clear();
    const int i = findSlot(file);
    if (i < 0) {
        ++misses_;
        load(file);
        return fallback();
    }
    ++hits_;
    Slot& s = slots_[i];
    s.lastUse = plat::time::tickMs();
    // An empty buffer serves as the "no answer" mark. A missing section or key, an empty value, or
    // a name in other letter case (the maps compare exactly) leaves it empty and ends in the
    // fallback below.
    buf[0] = '\0';
    if (section) {
        auto sec = s.content.find(section);
        if (sec != s.content.end()) {
            if (key) {
                auto k = sec->second.find(key);
                if (k != sec->second.end()) {
                    size_t n = std::min<size_t>(k->second.size(), size - 1);
                    std::memcpy(buf, k->second.data(), n);
                    buf[n] = '\0';
                }
            } else if (size >= 2) {
                // Names that fit whole, each with its NUL, and room for the final NUL.
                uint32_t at = 0;
                for (const auto& kv : sec->second) {
                    const std::string& name = kv.first;
                    // The 2 stands for the name's own NUL and the final one. With size 8, "ab" and
                    // "cd" fill 6 bytes; "e" would need 6 + 1 + 2 = 9, so the list ends there.
                    if (name.empty() || at + name.size() + 2 > size) break;
                    std::memcpy(buf + at, name.c_str(), name.size() + 1);
                    at += uint32_t(name.size()) + 1;
                }
                buf[at] = '\0';
                if (at + 1 < size) buf[at + 1] = '\0';
            }
        }
    }
    if (buf[0] != '\0') return uint32_t(std::strlen(buf));
    return fallback();
}

uint32_t getCachedProfileString(const char* section, const char* key, const char* def, char* buf, uint32_t size,
                                const char* file) {
    return CachedProfile::instance().getString(section, key, def, buf, size, file);
}

int32_t getCachedProfileInt(const char* section, const char* key, int32_t def, const char* file) {
    const std::string d = plat::crt::format("%d", def);
    // Nine characters fit, so a cached 1234567890 is read as 123456789.
    char buf[10];
    getCachedProfileString(section, key, d.c_str(), buf, sizeof buf, file);
    return plat::crt::atoi(buf);
}

bool refreshTwin(const std::string& iniPath, const std::string& twinPath) {
    if (!plat::fs::isRegularFile(iniPath)) return false;
    FILE* f = plat::fs::open(iniPath, "rb");
    if (!f) return false;
    std::fclose(f);
    if (plat::fs::fileLength(iniPath) <= 0) return false;
    const int64_t iniTime = plat::fs::lastWriteNs(iniPath);
    // The times must be equal, not merely newer, so an INI replaced by an older copy also gets a
    // new twin.
    if (plat::fs::exists(twinPath) && plat::fs::lastWriteNs(twinPath) == iniTime) return true;

    std::string out;
    std::vector<char> list(kListSize);
    const uint32_t n = plat::ini::getSectionNames(list.data(), kListSize, iniPath.c_str());
    // A return of size - 2 is how the profile functions report a list that was cut. The twin then
    // stays empty, and reads of this file fall through to the profile functions; a cut key list
    // below likewise leaves out that section and those after it.
    if (n != kListSize - 2) {
        std::vector<char> keys(kListSize);
        char value[kValueSize];
        for (const std::string& sec : splitList(list.data(), n)) {
            const uint32_t k = plat::ini::getString(sec.c_str(), nullptr, "", keys.data(), kListSize, iniPath.c_str());
            if (k == kListSize - 2) break;
            for (const std::string& key : splitList(keys.data(), k)) {
                plat::ini::getString(sec.c_str(), key.c_str(), "", value, kValueSize, iniPath.c_str());
                putTwinString(out, sec);
                putTwinString(out, key);
                putTwinString(out, value);
            }
        }
    }
    if (!plat::fs::writeFileAtomic(twinPath, out)) return false;
    // Stamping has to follow the write, which sets a time of its own. The stamp was taken before
    // the INI was read, so an edit made meanwhile shows as a difference and causes a rebuild next
    // time.
    return plat::fs::setLastWriteNs(twinPath, iniTime);
}

void refreshTwinsInFolder(const std::string& folder) {
    for (const std::string& name : plat::fs::findFiles(folder + "\\*.ini")) {
        const std::string ini = folder + "\\" + name;
        if (plat::fs::isDirectory(ini)) continue;
        // The result is ignored, so one file that fails does not stop the others.
        refreshTwin(ini, CachedProfile::twinPathFor(ini));
    }
}
