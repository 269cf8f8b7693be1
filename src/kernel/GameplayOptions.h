#pragma once
// The simulation's copy of the player's gameplay options: one byte per option flag, an
// integer option and the enemy AI level. The preferences manager overwrites the values;
// the simulation reads them. Meanings of the flags belong to the preferences.
#include <cstdint>

class GameplayOptions {
public:
    static constexpr int kFlagCount = 32;

    // Created with defaults on first use and kept until exit; creation also reads
    // [Multiplayer] "PreferencesApply" (default 0) from sim.ibx.
    static GameplayOptions& instance();

    // Flags outside 0..31 read as 0 and are not stored.
    uint8_t getFlag(int index) const;
    void setFlag(int index, uint8_t value);
    int32_t getIntOption() const { return intOption_; }
    void setIntOption(int32_t v) { intOption_ = v; }
    int32_t getEnemyLevel() const { return enemyLevel_; }
    void setEnemyLevel(int32_t v) { enemyLevel_ = v; }
    bool preferencesApply() const { return preferencesApply_; }

    // The creation defaults again (tests).
    void resetToDefaults();

private:
    GameplayOptions();
    uint8_t flags_[kFlagCount];
    int32_t intOption_ = 2;
    int32_t enemyLevel_ = 1;
    bool preferencesApply_ = false;
};
