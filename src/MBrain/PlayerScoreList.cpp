/*
 * Keeps the one shared table of player scores: each setter finds the player's entry, stores the
 * number and swaps the entry past its neighbours, forwards for kills and backwards for deaths.
 */
#include "MBrain/PlayerScoreList.h"

#include <utility>

PlayerScoreList& PlayerScoreList::instance() {
    static PlayerScoreList list;
    return list;
}

bool PlayerScoreList::add(const std::string& name, int slot) {
    if (_entries.size() >= kMaxPlayers) return false;
    Entry e;
    // The cut counts bytes, so a 25-byte name keeps its first 19.
    e.name = name.substr(0, kMaxNameBytes);
    e.slot = slot;
    _entries.push_back(e);
    return true;
}

int PlayerScoreList::find(int player) const {
    for (size_t i = 0; i < _entries.size() && i < kMaxPlayers; ++i)
        if (_entries[i].slot == player) return int(i);
    return -1;
}

void PlayerScoreList::setKills(int player, int kills) {
    int i = find(player);
    if (i < 0) return;
    _entries[size_t(i)].kills = kills;
    // Only a strictly better balance passes: an entry at 3 moves ahead of one at 2 but stays
    // behind another 3.
    for (; i > 0 && balance(_entries[size_t(i)]) > balance(_entries[size_t(i - 1)]); --i)
        std::swap(_entries[size_t(i)], _entries[size_t(i - 1)]);
}

void PlayerScoreList::setDeaths(int player, int deaths) {
    int i = find(player);
    if (i < 0) return;
    _entries[size_t(i)].deaths = deaths;
    for (; i + 1 < int(_entries.size()) && balance(_entries[size_t(i + 1)]) > balance(_entries[size_t(i)]); ++i)
        std::swap(_entries[size_t(i)], _entries[size_t(i + 1)]);
}

void PlayerScoreList::remove(int player) {
    const int i = find(player);
    if (i >= 0) _entries.erase(_entries.begin() + i);
}
