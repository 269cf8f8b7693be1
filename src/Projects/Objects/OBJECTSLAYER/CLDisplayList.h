#pragma once
// Once per rendered frame: which of the objects handed to the renderer are drawn, at which level
// of detail, in which order and with which lights. Roots are projected, culled, given a detail
// frame by their size on screen and keyed by depth; their children and lights are collected,
// the effects add their entries, and everything is sorted far to near. The objects layer then
// draws ranges of the sorted entries in three depth slices. Drawing a 3D frame includes its
// projected ground shadow and its children.
#include <cstdint>

#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"

class CLObjectsLayer;
struct ModelFrame;

// One entry: its depth key and the record drawn. The record begins with its display kind: a
// `DisplayObject` of the caller, or an effect's own record (kind 3).
struct DisplayListEntry {
    float key = 0;
    void* object = nullptr;
    // For a 3D frame: the frame it showed before a detail frame was chosen, and its children.
    ModelFrame* main = nullptr;
    int childStart = 0, childEnd = 0;
};

class CLDisplayList {
public:
    static constexpr int kMaxEntries = 3000;
    static constexpr int kMaxChildren = 3000;
    static constexpr int kMaxLights = 64;
    // Roots and children stop two short of the room, the effects one short.
    static constexpr int kRootLimit = kMaxEntries - 2;
    static constexpr int kChildLimit = kMaxChildren - 2;
    static constexpr int kLightLimit = 62;
    static constexpr int kShadowId = 8000;

    explicit CLDisplayList(CLObjectsLayer* layer);

    // Children come sorted by parent id in the order of their roots. sliceDepth is the depth at
    // which the far and the middle slice meet.
    void buildDisplayList(int rootCount, DisplayObject* roots, int childCount, DisplayObject* children,
                          float sliceDepth);
    // The first and last entry whose key lies in [near, far); first > last when none does.
    void findDepthRange(float near, float far, int& first, int& last) const;
    void drawDisplayRange(int first, int last);
    void setSunDirection(float x, float y, float z);
    // Forgets the entries: they point into the caller's arrays of the last build.
    void clear() { _count = _childCount = _lightCount = 0; }
    bool lightListOn();
    bool lightListOff();
    bool drawLightGlows();

    int count() const { return _count; }
    int childCount() const { return _childCount; }
    int lightCount() const { return _lightCount; }
    const DisplayListEntry& entry(int i) const { return _entries[i]; }
    const DisplayObject& child(int i) const { return _children[i]; }
    const LightEntry& light(int i) const { return _lights[i]; }
    const float* sunDirection() const { return _sun; }
    // The alpha of the ground shadows for the current sun (0: none).
    int shadowAlpha() const;
    // Shadows drawn since the list was built.
    int shadowsDrawn() const { return _shadowsDrawn; }
    static int kindOf(const DisplayListEntry& e) { return e.object ? *static_cast<const int32_t*>(e.object) : 0; }

private:
    bool addRoot(DisplayObject& o, int& cursor, int childCount, DisplayObject* children, float sliceDepth,
                 bool& stop);
    bool append(float key, DisplayObject* o, ModelFrame* main, int childStart, int childEnd);
    bool addLightRun(const DisplayObject& root, int first, int end);
    bool projectShadow(const DisplayObject& o);
    void drawFrameEntry(const DisplayListEntry& e, DisplayObject& o);
    void drawChildren(const DisplayListEntry& e, const DisplayObject& placed, bool applyOffset);
    void sortDisplayList();

    CLObjectsLayer* _layer;
    int _count = 0, _childCount = 0, _lightCount = 0;
    float _sun[3] = {0, 0, -1};
    // The world size of the last 3D frame keyed: the half width of every later duplicate.
    float _lastWorldSize = 0;
    int _shadowsDrawn = 0;
    DisplayListEntry _entries[kMaxEntries];
    DisplayObject _children[kMaxChildren];
    DisplayObject _shadow;
    LightEntry _lights[kMaxLights];
};
