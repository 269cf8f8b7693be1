#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"

CLEventList::~CLEventList() {
    removeAllEvents();
    if (_dome && _frames) _frames->removeFrame(_dome);
}

bool CLEventList::addEvent(const RenderEventRequest&) {
    ++_requests;
    return true;
}

void CLEventList::removeEventsOf(const ModelFrame* frame) {
    if (frame && frame == _dome) _dome = nullptr;
}

int CLEventList::addEventsToDisplayList(DisplayListEntry*, int) { return 0; }
int CLEventList::addEventLights(LightEntry*, int) { return 0; }
void CLEventList::drawEvent(const DisplayListEntry&) {}
