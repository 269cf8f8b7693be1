#include "camera/ExtraViewWindows.h"

ExtraViewWindows::ExtraViewWindows() = default;
ExtraViewWindows::~ExtraViewWindows() = default;

bool ExtraViewWindows::isOpen(int window) const { return window >= 0 && window < kWindowCount && _open[window]; }
