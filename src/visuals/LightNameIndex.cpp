/*
 * Numbers light names in order of first use: with two names stored, a new one gets 3. Clearing the
 * table restarts the count at 1.
 */
#include "visuals/LightNameIndex.h"

namespace {
// Never freed, so it stays usable while other statics are destroyed.
std::map<std::string, int>& table() {
    static std::map<std::string, int>* t = new std::map<std::string, int>;
    return *t;
}
}  // namespace

int LightNameIndex::find(const std::string& name) {
    auto it = table().find(name);
    return it == table().end() ? -1 : it->second;
}

int LightNameIndex::indexOf(const std::string& name) {
    auto& t = table();
    auto it = t.find(name);
    if (it != t.end()) return it->second;
    int index = static_cast<int>(t.size()) + 1;
    t.emplace(name, index);
    return index;
}

const std::map<std::string, int>& LightNameIndex::all() { return table(); }
void LightNameIndex::clear() { table().clear(); }
