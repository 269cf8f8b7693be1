#pragma once
// The screen table: the screen built for each id, the navigation command its banner shows and
// whether the Back button goes with it.
#include <functional>
#include <memory>
#include <string>

class ScreenBase;
class ShellWnd;

struct ScreenEntry {
    int navigationState = 39;  // 39: the banner is hidden
    bool showBack = false;
};

ScreenEntry screenEntry(int id, bool multiplayer, int referenceCommand);
// Null for 16 and ids outside the table.
// Tests build screens of their own: the override's screen, when it gives one, is used instead.
std::unique_ptr<ScreenBase> makeScreen(ShellWnd& shell, int id, bool multiplayer, const std::string& recording);
void setScreenFactoryOverride(std::function<std::unique_ptr<ScreenBase>(ShellWnd&, int)> maker);
