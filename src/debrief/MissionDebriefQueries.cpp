// MissionDebrief: the debriefing's queries over what finishMission built. They never change the
// results; the kill and loss groups and the loss causes are built on first use.
#include "MStatus/AutoRevival.h"
#include "debrief/DebriefRecords.h"
#include "debrief/MissionDebrief.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tables/ColumnValues.h"

namespace {

// The list rule: a null array gives the count; a short one gives false and nothing written.
template <typename T, typename Range, typename Copy>
bool copyList(T* out, int& count, const Range& entries, Copy copy) {
    // Meant to be called twice: first with a null array to learn the size, then with an array of
    // at least that size. A larger count is accepted and is not lowered to the number copied, so
    // the caller should keep the size from the first call.
    const int n = int(entries.size());
    if (!out) {
        count = n;
        return true;
    }
    if (count < n) return false;
    int i = 0;
    for (const auto& e : entries) copy(out[i++], e);
    return true;
}

// The factor is a percentage: 150 points at a factor of 75 give 112.5, which is cut to 112.
int32_t scaled(int32_t part, float factor) { return ColumnValues::truncate(double(part) * double(factor) * 0.01); }

}  // namespace

bool MissionDebrief::getResultList(ResultLine* out, int& count) const {
    if (!queriesAnswer()) return false;
    const size_t all = _eventLines.size();
    // In all-out war finishMission sets the limit to the number of lines bookAllOutWar wrote,
    // which hides the ordinary lines added after them: with 12 war lines out of 30, the first 12
    // are listed. A limit below 1, or one that reaches the end, lists everything.
    const size_t n = _resultCountLimit >= 1 && size_t(_resultCountLimit) < all ? size_t(_resultCountLimit) : all;
    const std::vector<DebriefEventLine> lines(_eventLines.begin(), _eventLines.begin() + std::ptrdiff_t(n));
    return copyList(out, count, lines, [](ResultLine& o, const DebriefEventLine& l) { o = l; });
}

bool MissionDebrief::getDebriefEvents(DebriefEventLine* out, int& count) const {
    if (!queriesAnswer()) return false;
    return copyList(out, count, _debriefEvents, [](DebriefEventLine& o, const auto& e) {
        o.set(-1, e.second.bad ? DebriefEventLine::kBad : DebriefEventLine::kGood, e.second.text);
    });
}

// Merges the object records by subcategory: two types of the same one with 3 and 2 kills, one of
// them the player's, become a single entry of 5 and 1. The same type can land in both maps, once
// for its kills and once for its losses.
void MissionDebrief::buildGroups() {
    if (_groupsBuilt) return;
    for (const auto& entry : _objects) {
        const std::string& key = entry.first;
        const DebriefObjectRecord& o = entry.second;
        auto group = [&](std::map<std::string, DebriefGroupEntry>& map, bool blue) -> DebriefGroupEntry& {
            const std::string sub = o.subcategory.empty() ? DebriefRecords::getSubcategory(key) : o.subcategory;
            auto it = map.find(sub);
            if (it != map.end()) return it->second;
            // The first object met in a subcategory supplies the category number and icon for the
            // whole group; later ones only add to its counts.
            DebriefGroupEntry g;
            g.categoryNumber = DebriefRecords::categoryNumber(o.category);
            g.subcategory = sub;
            g.iconFile = DebriefRecords::getSubcategoryIcon(key, blue);
            return map.emplace(sub, g).first->second;
        };
        if (o.kills > 0) {
            DebriefGroupEntry& g = group(_killGroups, false);
            g.first += o.kills;
            g.second += o.playerKills;
        }
        if (o.losses > 0 || o.friendlyKills > 0) {
            DebriefGroupEntry& g = group(_lossGroups, true);
            g.first += o.losses;
            g.second += o.friendlyKills;
        }
    }
    // The counts are added with +=, so a second pass would double them; this flag makes later
    // queries reuse the maps.
    _groupsBuilt = true;
}

bool MissionDebrief::getKillGroups(DebriefGroupEntry* out, int& count) {
    if (!queriesAnswer()) return false;
    buildGroups();
    return copyList(out, count, _killGroups, [](DebriefGroupEntry& o, const auto& e) { o = e.second; });
}

bool MissionDebrief::getLossGroups(DebriefGroupEntry* out, int& count) {
    if (!queriesAnswer()) return false;
    buildGroups();
    return copyList(out, count, _lossGroups, [](DebriefGroupEntry& o, const auto& e) { o = e.second; });
}

bool MissionDebrief::getControlledObjects(ControlledObject* out, int& count) const {
    if (!queriesAnswer()) return false;
    std::vector<ControlledObject> list;
    for (const auto& [key, o] : _objects) {
        // Types the player never controlled are left out. Written as a negation, the test drops a
        // time that is not a number as well.
        if (!(o.totalPlayerControlTime > 0.0)) continue;
        ControlledObject c;
        c.displayName = o.displayName;
        c.controlTime = ColumnValues::truncate(o.totalPlayerControlTime);
        c.kills = o.playerKillsWhileUsing;
        // -1 stands for no loss at all, which also avoids dividing by zero; 6 kills with 2 losses
        // give 3.
        c.killsPerLoss = o.playerLostWhileUsing < 1 ? -1.0f : float(double(o.playerKillsWhileUsing) / o.playerLostWhileUsing);
        list.push_back(c);
    }
    return copyList(out, count, list, [](ControlledObject& o, const ControlledObject& c) { o = c; });
}

// Groups the player's losses by cause: crashes under one name, the rest by the category of the
// weapon, with kills and ejections together. Weapons of one category share an entry. It runs once,
// since a second pass would add the counts again.
void MissionDebrief::buildLossCauses() {
    if (_causesBuilt) return;
    auto add = [&](const std::string& name, int64_t n) {
        LossCause& c = _lossCauses[name];
        c.name = name;
        c.count += int32_t(n);
    };
    for (const auto& [key, o] : _objects)
        if (o.playerCrashedWhileUsing > 0) add("Crash", o.playerCrashedWhileUsing);
    for (const auto& [key, w] : _weapons)
        if (w.playerKilled > 0 || w.playerEjected > 0)
            add(w.category.empty() ? DebriefRecords::getWeaponCategory(key) : w.category, int64_t(w.playerKilled) + w.playerEjected);
    // The shares need the full sum, so they are set in a second pass: 3 crashes and 1 missile loss
    // give 75 and 25 percent. Without any loss the list is empty and nothing is divided.
    int64_t sum = 0;
    for (const auto& [name, c] : _lossCauses) sum += c.count;
    if (sum > 0)
        for (auto& [name, c] : _lossCauses) c.percentage = float(double(c.count) * 100.0 / double(sum));
    _causesBuilt = true;
}

bool MissionDebrief::getLossCauses(LossCause* out, int& count) {
    if (!queriesAnswer()) return false;
    buildLossCauses();
    return copyList(out, count, _lossCauses, [](LossCause& o, const auto& e) { o = e.second; });
}

// The order is fixed: promotion, mission medal, campaign, game. A block is handed out only under
// its flag, because it is filled only when that award was decided.
bool MissionDebrief::getAwards(DebriefAward* out, int& count) const {
    if (!queriesAnswer()) return false;
    std::vector<DebriefAward> list;
    if (_promoted) list.push_back(_rankBlock);
    if (_missionMedal) list.push_back(_medalBlock);
    if (_campaignCompleted) list.push_back(_campaignBlock);
    if (_gameCompleted) list.push_back(_gameBlock);
    return copyList(out, count, list, [](DebriefAward& o, const DebriefAward& a) { o = a; });
}

bool MissionDebrief::getPlayerScores(PlayerScore* out, int& count) const {
    if (!queriesAnswer()) return false;
    const int n = int(_playerScores.size());
    // Unlike the other lists, the size is asked for by a count of zero, even when an array is
    // given. A null array with any other count is refused.
    if (count == 0) {
        count = n;
        return true;
    }
    if (!out || count < n) return false;
    int i = 0;
    for (const auto& [name, s] : _playerScores) out[i++] = s;
    return true;
}

bool MissionDebrief::getMissionSummary(DebriefSummary& out) const {
    if (!queriesAnswer()) return false;
    const bool revival = isRevivalEnabled();
    out.resultText = revival ? std::string("Mission End.") : _resultText;
    // Auto revival overrides the outcome with code 2. In a single-player mission 2 means passed
    // and 1 anything else. In multiplayer the side decides: a pass gives Red 1 and others 2, a
    // failure gives Blue 1 and others 2, and no decision gives 2.
    if (revival) {
        out.resultCode = 2;
    } else if (!_multiplayer) {
        out.resultCode = _passed ? 2 : 1;
    } else if (_passed) {
        out.resultCode = _sideName == "Red" ? 1 : 2;
    } else if (_failed) {
        out.resultCode = _sideName == "Blue" ? 1 : 2;
    } else {
        out.resultCode = 2;
    }
    // With revival on, passed keeps whatever the caller had put there, so it should be set before
    // the call.
    if (!revival) out.passed = _passed;
    out.multiplayer = revival || _multiplayer;
    // These totals are the plain points, before the factor; getKillParts and getLossParts return
    // the scaled ones.
    out.killTotal = _killParts[0] + _killParts[1] + _killParts[2];
    out.lossTotal = _lossParts[0] + _lossParts[1] + _lossParts[2];
    out.missionBonus = _missionBonus;
    out.scoreFactor = ColumnValues::truncate(_scoreFactor);
    out.score = _score;
    return true;
}

bool MissionDebrief::getKillParts(int out[4]) const {
    if (!queriesAnswer()) return false;
    // Each part is cut to a whole number by itself, so the parts can add up to less than the
    // scaled total: three parts of 5 at 50 percent give 2 each, 6 in all, where 15 would give 7.
    // Without a positive factor the parts are zero and -1 in the last place marks that case.
    if (_scoreFactor > 0.0f) {
        for (int i = 0; i < 3; ++i) out[i] = scaled(_killParts[i], _scoreFactor);
        out[3] = scaled(_missionBonus, _scoreFactor);
    } else {
        out[0] = out[1] = out[2] = 0;
        out[3] = -1;
    }
    return true;
}

bool MissionDebrief::getLossParts(int out[4]) const {
    if (!queriesAnswer()) return false;
    if (_scoreFactor > 0.0f) {
        for (int i = 0; i < 3; ++i) out[i] = scaled(_lossParts[i], _scoreFactor);
        // Losses have no bonus, so the last place is 0 here; -1 has the same meaning as in
        // getKillParts.
        out[3] = 0;
    } else {
        out[0] = out[1] = out[2] = 0;
        out[3] = -1;
    }
    return true;
}

bool MissionDebrief::getControlTotals(ControlTotals& out) const {
    if (!queriesAnswer()) return false;
    double time = 0.0;
    int64_t kills = 0, losses = 0;
    for (const auto& [key, o] : _objects) {
        if (!(o.totalPlayerControlTime > 0.0)) continue;
        time += o.totalPlayerControlTime;
        kills += o.playerKillsWhileUsing;
        losses += o.playerLostWhileUsing;
    }
    // Cut only after summing, so the total can exceed the times listed by getControlledObjects:
    // two stretches of 10.6 seconds give 21 here, but 10 and 10 there.
    out.controlTime = ColumnValues::truncate(time);
    out.kills = int32_t(kills);
    out.killsPerLoss = losses == 0 ? -1.0f : float(double(kills) / double(losses));
    return true;
}
