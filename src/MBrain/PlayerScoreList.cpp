#include "MBrain/PlayerScoreList.h"

PlayerScoreList& PlayerScoreList::instance() {
    static PlayerScoreList list;
    return list;
}

bool PlayerScoreList::add(const std::string& name, int slot) {
    if (_entries.size() >= kMaxPlayers) return false;
    Entry e;
    e.name = name.substr(0, kMaxNameBytes);
    e.slot = slot;
    _entries.push_back(e);
    return true;
}
