#pragma once
// The small marker model "locator.p3d" of the cockpit folder.
#include <array>
#include <cstddef>

#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"

class CockpitPanelConfig;

class CRLocator {
public:
    ~CRLocator() { clear(); }
    // False when the model cannot be loaded (a ".x" file is refused).
    bool load(const CockpitPanelConfig& config);
    void clear();
    bool loaded() const { return _loaded; }
    int objectCount() const { return _count; }
    const DisplayObject& object(int i) const { return _objects[size_t(i)]; }

private:
    bool _loaded = false;
    std::array<DisplayObject, 2> _objects{};
    int _count = 0;
};
