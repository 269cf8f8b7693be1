/*
 * Fills the fixed display lists of a view and copies its camera record; a full list yields null,
 * so callers must check the pointer.
 */
#include "visuals/ViewSet.h"

#include "platform/log.h"

namespace {

void full(const char* list, bool& told) {
    if (!told) plat::log::warning("view set: list %s full at %d entries, the rest dropped", list, ViewSet::kMaxEntries);
    told = true;
}

}  // namespace

DisplayObject* ViewSet::appendModel() {
    // One flag per list, shared by all views: the warning appears once per run for each list.
    static bool told = false;
    if (modelCount >= kMaxEntries) {
        full("A", told);
        return nullptr;
    }
    // Clearing a list only resets its count, so old contents are wiped here.
    models[modelCount] = DisplayObject{};
    return &models[modelCount++];
}

DisplayObject* ViewSet::appendPart() {
    static bool told = false;
    if (partCount >= kMaxEntries) {
        full("B", told);
        return nullptr;
    }
    parts[partCount] = DisplayObject{};
    return &parts[partCount++];
}

void ViewSet::addObject(const CullEntry& camera) {
    eye = camera.eye;
    second = camera.second;
    time = camera.time;
    fieldOfView = camera.fieldOfView;
    viewDistance = camera.viewDistance;
    enabled = camera.enabled ? 1 : 0;
    width = camera.width, height = camera.height;
    changed = camera.changed;
}
