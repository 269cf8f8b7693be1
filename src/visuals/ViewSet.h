#pragma once
// The display lists of one view: a root entry per visible entity (list A) and the entries of
// their parts (list B), rebuilt every time the view is drawn, with the eye and time they were
// built for. The model registry keeps one per view number.
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "kernel/Angle.h"
#include "kernel/Pose.h"

// The camera record of one viewport.
struct CullEntry {
    Pose eye;
    Pose second;
    double time = 0.0;
    struct ViewSet* viewSets = nullptr;
    Angle fieldOfView = Angle(50.0f * 3.14159265f / 180.0f);
    float viewDistance = 0.46875f;
    int enabled = 1;
    int width = 640, height = 480;
    int changed = 0;
    int state = 0;

    // changed = the state differs from the stored one.
    void setState(int s) {
        changed = s != state;
        state = s;
    }
};

struct ViewSet {
    static constexpr int kMaxEntries = 300;

    DisplayObject models[kMaxEntries];
    int modelCount = 0;
    DisplayObject parts[kMaxEntries];
    int partCount = 0;
    int view = 0;
    // The camera block.
    Pose eye;
    Pose second;
    double time = 0.0;
    Angle fieldOfView;
    float viewDistance = 0.0f;
    int enabled = 0;
    int width = 0, height = 0;
    int changed = 0;

    void clearModelList() { modelCount = 0; }
    void clearPartList() { partCount = 0; }
    // A cleared entry at the end of a list, or null when the list is full (the rest is dropped,
    // said once).
    DisplayObject* appendModel();
    DisplayObject* appendPart();
    // Copies the camera record into the camera block.
    void addObject(const CullEntry& camera);
};
