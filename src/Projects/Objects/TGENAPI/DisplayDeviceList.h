#pragma once
// The display devices found at device choice: up to eight, the primary driver without a GUID.
#include <string>

#include "platform/video/surf.h"

struct DisplayDeviceEntry {
    bool hasGuid = false;
    plat::surf::Guid guid;
    char name[64] = {};  // the driver description in upper case
    void* monitor = nullptr;
};

struct DisplayDeviceList {
    static constexpr int kMaxDevices = 8;
    DisplayDeviceEntry devices[kMaxDevices];
    int count = 0;

    void clear() { count = 0; }
    // False (and nothing kept) once eight devices are listed.
    bool add(const plat::surf::DeviceInfo& info);
};
