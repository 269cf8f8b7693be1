#pragma once
// The players of a multiplayer mission with their scores: at most 16, names up to 32 bytes.
#include <string>
#include <vector>

class PlayerScoreList {
public:
    static constexpr size_t kMaxPlayers = 16;
    static constexpr size_t kMaxNameBytes = 32;
    struct Entry {
        std::string name;
        int slot = 0;
        int kills = 0, deaths = 0, score = 0;
    };
    static PlayerScoreList& instance();
    // False when the list is full.
    bool add(const std::string& name, int slot);
    const std::vector<Entry>& entries() const { return _entries; }
    void clear() { _entries.clear(); }

private:
    std::vector<Entry> _entries;
};
