/*
 * Reads the reference screen's entries from an ini file that has one section per category. Each
 * section gives a "Total" and then numbered items, and each item's text is split into a name and
 * four file paths. The result is indexed by category in the order of the names table, so that
 * order is also the meaning of the index.
 */
#include "shell/ReferenceRecord.h"

#include "platform/ini.h"
#include "platform/log.h"

const std::array<const char*, ReferenceRecord::kCategories>& ReferenceRecord::categoryNames() {
    static const std::array<const char*, kCategories> names = {
        "Friend_Air_Fighter",   "Friend_Air_Helo",       "Friend_Air_Support", "Friend_Ground_AA",
        "Friend_Ground_Vehicle", "Friend_Ground_Other",  "Friend_Weapon_AA",   "Friend_Weapon_AG",
        "Friend_Weapon_Misc",   "Enemy_Air_Fighter",     "Enemy_Air_Helo",     "Enemy_Air_Support",
        "Enemy_Ground_AA",      "Enemy_Ground_Vehicle",  "Enemy_Ground_Other", "Enemy_Weapon_AA",
        "Enemy_Weapon_AG",      "Enemy_Weapon_Misc"};
    return names;
}

// Skipped empty fields do not hold their place: "Tank,a.txt,,b.bmp" puts b.bmp into the model
// file, not the picture. The prefix goes before the files but not the name, and fields after the
// fifth are ignored.
ReferenceRecord ReferenceRecord::parse(const std::string& value, const std::string& prefix) {
    ReferenceRecord r;
    std::string* fields[] = {&r.name, &r.textFile, &r.modelFile, &r.pictureFile, &r.largePicture};
    size_t n = 0, i = 0;
    const std::string v = value.substr(0, kMaxItem);
    while (i < v.size() && n < 5) {
        const size_t j = v.find_first_of(",\t\r\n", i);
        const size_t end = j == std::string::npos ? v.size() : j;
        if (end > i) {
            *fields[n] = n == 0 ? v.substr(i, end - i) : prefix + v.substr(i, end - i);
            ++n;
        }
        // Without a further separator this steps past the end of the text, which ends the loop.
        i = end + 1;
    }
    return r;
}

std::array<std::vector<ReferenceRecord>, ReferenceRecord::kCategories> ReferenceRecord::loadAll(
    const std::string& file, const std::string& prefix) {
    std::array<std::vector<ReferenceRecord>, kCategories> out;
    plat::ini::View view(file);
    if (!view.found()) return out;
    for (int c = 0; c < kCategories; ++c) {
        const char* section = categoryNames()[size_t(c)];
        int total = int(int32_t(view.getInt(section, "Total", 0)));
        // A missing or negative total leaves the category's list empty.
        if (total <= 0) continue;
        if (total > kMaxEntries) {
            plat::log::warning("%s: [%s] Total %d is more than %d; only the first %d are read", file.c_str(), section,
                               total, kMaxEntries, kMaxEntries);
            total = kMaxEntries;
        }
        out[size_t(c)].reserve(size_t(total));
        for (int i = 1; i <= total; ++i) {
            char buf[kMaxItem + 1];
            view.getString(section, ("Item" + std::to_string(i)).c_str(), "", buf, sizeof buf);
            // A missing item still adds a record with empty fields, so entry k of the list is
            // "Item" k + 1.
            out[size_t(c)].push_back(parse(buf, prefix));
        }
    }
    return out;
}
