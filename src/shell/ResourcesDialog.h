#pragma once
// The floating resources window of the two future campaigns. Its lists and buttons come with
// the campaign screens' own work; until then it is an empty popup owned by the shell window,
// opened, disabled and closed as the shell asks.
#include <string>

#include "app/AppWindow.h"

class ShellWnd;

class ResourcesDialog : public AppWindow {
public:
    ~ResourcesDialog() override { close(); }
    bool create(ShellWnd& owner, const std::string& missionSet);
    // False when it does not exist.
    bool close();
    bool exists() const { return window() != nullptr; }
    const std::string& missionSet() const { return _missionSet; }

private:
    std::string _missionSet;
};
