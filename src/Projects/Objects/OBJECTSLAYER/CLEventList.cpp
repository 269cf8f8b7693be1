#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"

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
