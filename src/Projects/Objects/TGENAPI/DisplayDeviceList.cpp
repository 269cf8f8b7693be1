/*
 * Copies one reported device into the next free slot of a fixed array, cutting its description to
 * 63 upper-case characters; a full list turns it away.
 */
#include "Projects/Objects/TGENAPI/DisplayDeviceList.h"

#include <cctype>

bool DisplayDeviceList::add(const plat::surf::DeviceInfo& info) {
    if (count >= kMaxDevices) return false;
    DisplayDeviceEntry& e = devices[count++];
    e = DisplayDeviceEntry{};
    e.hasGuid = info.hasGuid;
    e.guid = info.guid;
    size_t i = 0;
    for (; i < sizeof e.name - 1 && i < info.description.size(); ++i)
        e.name[i] = char(std::toupper(static_cast<unsigned char>(info.description[i])));
    e.name[i] = '\0';
    e.monitor = info.monitor;
    return true;
}
