#pragma once
// A clickable area of a cockpit element or page. The element owns it; the mouse keeps a
// pointer while it is registered. A point is inside when left <= x < right and top <= y < bottom.
#include <cstdint>

struct ClickArea {
    using Callback = void (*)(int zero, intptr_t userData, int32_t value);
    static constexpr int kHelpIdLength = 32;

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Callback callback = nullptr;
    intptr_t userData = 0;
    int32_t value = 0;
    int32_t cursorKind = 2;
    char helpId[kHelpIdLength + 1] = {};

    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Copies at most 32 characters.
    void setHelpId(const char* id);
};
