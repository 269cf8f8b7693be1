/*
 * Holds the pointer through which the shell reaches its services, with a built-in object to fall
 * back on, and defines the default answers for the preference records.
 */
#include "shell/ShellServices.h"

#include "gamedb/PreferencesManager.h"

namespace {
ShellServices defaults;
ShellServices* installed = nullptr;
}  // namespace

// The installed object is not owned here: it must stay alive until another one or null is set.
ShellServices& shellServices() { return installed ? *installed : defaults; }
void setShellServices(ShellServices* services) { installed = services; }

bool ShellServices::getGameplayPreset(GameplayPrefs&, int) { return true; }
bool ShellServices::setGameplayPrefs(const GameplayPrefs&) { return true; }
bool ShellServices::getScoreAdjustments(ScoreAdjustments& out) { return out = ScoreAdjustments{}, true; }
bool ShellServices::getGraphicsPreset(GraphicsPrefs&, int) { return true; }
bool ShellServices::setGraphicsPrefs(const GraphicsPrefs&) { return true; }
bool ShellServices::getControlPrefs(ControlPrefs&, int) { return true; }
bool ShellServices::setControlPrefs(const ControlPrefs&) { return true; }
// A count of 0 with true means no mappings, not a failure.
bool ShellServices::getKeyMappings(KeyMapping*, int& count, int) { return count = 0, true; }
bool ShellServices::setKeyMappings(const KeyMapping*, const int&) { return true; }
bool ShellServices::getSystemProfile(SystemProfile&) { return false; }
