// The mission's score: kills earn their bonus, losses cost theirs, a pass adds the mission's
// bonus, all scaled by the factor the gameplay aids and the enemy's level give.
#include "debrief/DebriefRecords.h"
#include "debrief/MissionDebrief.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/GameplayOptions.h"

namespace {

// Index into the kill and loss parts; any category other than the two named, an empty one
// included, falls into the last part.
int partOf(const std::string& category) {
    if (category == "Aircraft") return 0;
    if (category == "Vehicle") return 1;
    return 2;
}

}  // namespace

// The factor and both sets of parts must be computed before the sum. Losses are already negative,
// so they are simply added.
void MissionDebrief::computeScore() {
    computeScoreFactor();
    computeKillScores();
    computeLossScores();
    if (_scoreFactor < 0.0f) {
        _score = 0;
        return;
    }
    // Kills worth 300, a bonus of 100 and losses of -50 make 350; with a factor of 115 that is
    // 402.5, cut to 402.
    const double sum = double(_killParts[0]) + _killParts[1] + _killParts[2] + _missionBonus + _lossParts[0] + _lossParts[1] +
                       _lossParts[2];
    _score = static_cast<int>(sum * _scoreFactor * 0.01);
}

void MissionDebrief::computeScoreFactor() {
    ScoreAdjustments a;
    PreferencesManager::instance().getScoreAdjustments(a);
    const GameplayOptions& g = GameplayOptions::instance();
    const struct {
        bool on;
        int entry;
    } terms[] = {
        {g.basicFlightModel(), 18}, {g.cheatRadar(), 28},        {!g.easyAiming(), 9},   {!g.easyLanding(), 7},
        {g.easyTargeting(), 10},    {g.getEnemyLevel() == 0, 19}, {g.getEnemyLevel() == 2, 21},
        {g.invulnerable(), 11},     {g.noBlackouts(), 3},         {g.noCrashes(), 12},    {g.noMalfunctions(), 13},
        {g.noSpins(), 4},           {!g.displayObjectName(), 23}, {!g.realisticHeadMovement(), 25},
        {g.noStalls(), 5},          {g.unlimitedFuel(), 15},      {g.unlimitedWeapon(), 14},
    };
    // A percentage: 100 leaves the score as it is, and each term that holds adds its entry, which
    // may be negative.
    float factor = 100.0f;
    for (const auto& t : terms)
        if (t.on) factor += a.entries[t.entry];
    _scoreFactor = factor;
}

void MissionDebrief::computeKillScores() {
    for (int& p : _killParts) p = 0;
    _missionBonus = 0;
    for (const auto& [key, r] : _objects) {
        if (r.kills <= 0) continue;
        // With a bonus of 100 and 3 kills, 1 of them the player's, the record earns 0.5 * 2 * 100
        // + 100 = 200.
        const double b = DebriefRecords::getScoreBonus(key, 0);
        // Kills by the rest of the player's side earn half.
        _killParts[partOf(r.category)] += static_cast<int>(0.5 * (r.kills - r.playerKills) * b + r.playerKills * b);
    }
    // Read only after a pass, so the result must be settled before the score is computed;
    // otherwise the bonus stays 0.
    if (_passed) DebriefRecords::lookupLong("MissionList", "Name", _missionName, "MissionBonus", _missionBonus);
}

void MissionDebrief::computeLossScores() {
    for (int& p : _lossParts) p = 0;
    for (const auto& [key, r] : _objects) {
        if (r.losses <= 0 && r.friendlyKills <= 0) continue;
        const double g = DebriefRecords::getScoreBonus(key, 1);
        // With a cost of 100, 4 losses, 1 of them the player's without ejecting and 1 by friendly
        // fire, cost 200 + 200 + 500 = 900. The middle term charges the 2 losses left once each.
        const double e = r.playerEjected, l = r.playerLostWhileUsing, f = r.friendlyKills, t = r.losses;
        // One's own aircraft costs twice unless the pilot ejected; friendly fire five times.
        _lossParts[partOf(r.category)] += static_cast<int>((0.5 * e * g + (l - e) * g) * 2.0 + (t - l - f) * g + 5.0 * f * g);
    }
    for (int& p : _lossParts) p = -p;
}

int MissionDebrief::countAirKills() const {
    int n = 0;
    for (const auto& [key, r] : _objects)
        if (r.category == "Aircraft") n += r.playerKills;
    return n;
}

// Counts the player's own kills in every category but aircraft, so structures are included.
int MissionDebrief::countGroundKills() const {
    int n = 0;
    for (const auto& [key, r] : _objects)
        if (r.category != "Aircraft") n += r.playerKills;
    return n;
}
