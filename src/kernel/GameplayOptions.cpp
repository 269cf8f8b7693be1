/*
 * Holds the single set of option values, filled with defaults when first asked for; flag access by
 * number is range-checked here.
 */
#include "kernel/GameplayOptions.h"

#include "kernel/SimSettings.h"

GameplayOptions& GameplayOptions::instance() {
    static GameplayOptions o;
    return o;
}

GameplayOptions::GameplayOptions() {
    resetToDefaults();
    // Read once, at creation; resetToDefaults() does not touch it.
    preferencesApply_ = readSimSettingInt("Multiplayer", "PreferencesApply", 0, 0) != 0;
}

void GameplayOptions::resetToDefaults() {
    // Flags without a stated default start cleared.
    for (auto& f : flags_) f = 0;
    // These numbers follow the Switch enum, so renumbering a switch means changing this list too.
    for (int i : {0, 2, 3, 4, 5, 9, 10, 11, 15, 16}) flags_[i] = 1;
    intOption_ = 2;
    enemyLevel_ = 1;
}

uint8_t GameplayOptions::getFlag(int index) const {
    return (index >= 0 && index < kFlagCount) ? flags_[index] : 0;
}

void GameplayOptions::setFlag(int index, uint8_t value) {
    if (index >= 0 && index < kFlagCount) flags_[index] = value;
}
