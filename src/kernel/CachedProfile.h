#pragma once
// Cached reader of the front end's INI layout files. Each file is parsed once from its
// binary twin (same folder and base name, extension "bin": records of section, key and value,
// each a 32-bit little-endian length counting the NUL, the characters and the NUL), which is
// kept up to date by last-write time. Six slots, least recently used first. Every read the
// cache cannot answer (missing or empty value, default, other letter case) goes to the
// profile functions, whose semantics therefore hold. Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class CachedProfile {
public:
    static constexpr int kSlots = 6;
    // Names are written below 4000 bytes and values below 260; anything longer is damage.
    static constexpr uint32_t kMaxTwinString = 4096;
    using Content = std::map<std::string, std::map<std::string, std::string>>;

    // Reads [Debug] "UpdateIniFiles" of sim.ibx when first created.
    static CachedProfile& instance();

    uint32_t getString(const char* section, const char* key, const char* def, char* buf, uint32_t size,
                       const char* file);
    // Non-zero: every read empties the slots first.
    void setReloadEveryRead(bool on) { reloadEveryRead_ = on; }
    // Empties every slot.
    void clear();
    bool isCached(const char* file) const;
    uint64_t hits() const { return hits_; }
    uint64_t misses() const { return misses_; }

    // Parses twin bytes into content; false (content cleared) when a record is damaged or cut.
    static bool parseTwin(const std::string& bytes, Content& content);
    // The twin path of an INI path.
    static std::string twinPathFor(const std::string& iniPath);

private:
    struct Slot {
        std::string path;
        Content content;
        uint32_t lastUse = 0;
    };
    CachedProfile();
    int findSlot(const char* file) const;
    void load(const std::string& file);

    Slot slots_[kSlots];
    bool reloadEveryRead_ = false;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
};

// Same arguments as the profile string function.
uint32_t getCachedProfileString(const char* section, const char* key, const char* def, char* buf, uint32_t size,
                                const char* file);
// The default as decimal text, read into a 10-byte buffer, converted with atoi.
int32_t getCachedProfileInt(const char* section, const char* key, int32_t def, const char* file);
// Brings one twin up to date; false when the INI cannot be opened or is empty, or the twin
// cannot be written.
bool refreshTwin(const std::string& iniPath, const std::string& twinPath);
// refreshTwin for every "*.ini" file of the folder.
void refreshTwinsInFolder(const std::string& folder);
