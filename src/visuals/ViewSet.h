#pragma once
// The display lists of one view: a root entry per visible entity (list A) and the entries of
// their parts (list B), rebuilt every time the view is drawn, with the eye and time they were
// built for. The model registry keeps one per view number.
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "kernel/Pose.h"

struct ViewSet {
    static constexpr int kMaxEntries = 300;

    DisplayObject models[kMaxEntries];
    int modelCount = 0;
    DisplayObject parts[kMaxEntries];
    int partCount = 0;
    int view = 0;
    Pose eye;
    double time = 0.0;

    void clearModelList() { modelCount = 0; }
    void clearPartList() { partCount = 0; }
    // A cleared entry at the end of list A, or null when the list is full (the rest is dropped).
    DisplayObject* appendModel() {
        if (modelCount >= kMaxEntries) return nullptr;
        models[modelCount] = DisplayObject{};
        return &models[modelCount++];
    }
};
