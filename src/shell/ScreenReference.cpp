#include "shell/ScreenReference.h"

ScreenReference::ScreenReference(ShellWnd& shell) : ScreenBase(shell) { screenId = 18; }

bool ScreenReference::activate() {
    ++activations;
    return true;
}
