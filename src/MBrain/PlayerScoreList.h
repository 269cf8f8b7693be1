#pragma once
// The players of a multiplayer mission with their scores: at most 16, names up to 19
// characters, ordered so that kills - deaths never rises from the first entry to the last.
#include <string>
#include <vector>

class PlayerScoreList {
public:
    static constexpr size_t kMaxPlayers = 16;
    static constexpr size_t kMaxNameBytes = 19;
    struct Entry {
        std::string name;
        int slot = 0;  // the player number, the key
        int kills = 0, deaths = 0, score = 0;
    };
    static PlayerScoreList& instance();
    // False when the list is full.
    bool add(const std::string& name, int slot);
    // The entry's index, -1 when the player has none.
    int find(int player) const;
    // The entry moves up while it leads the one before it.
    void setKills(int player, int kills);
    // The entry moves down while the one after it leads.
    void setDeaths(int player, int deaths);
    void remove(int player);
    const std::vector<Entry>& entries() const { return _entries; }
    void clear() { _entries.clear(); }

private:
    static int balance(const Entry& e) { return e.kills - e.deaths; }
    std::vector<Entry> _entries;
};
