#pragma once
// The reference pages; activated again for each reference command. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenReference : public ScreenBase {
public:
    explicit ScreenReference(ShellWnd& shell);
    bool activate() override;
    int activations = 0;
};
