#pragma once
// The part of the cockpit display record that only the MFD pages and the 3D cockpit read: the
// radar-warning emitters, the stores entries, the route, the anti-radiation emitters, the
// data-link picture, the sensor pod, the radar scope's geometry and the 3D cockpit's placement.
// Every list keeps at most its record size; the setters cut a longer count there.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

struct MfdFeed {
    static constexpr int kRwrEmitters = 15;
    static constexpr int kStoresEntries = 14;
    static constexpr int kWaypoints = 50;
    static constexpr int kHarmEmitters = 40;
    static constexpr int kDataLinkContacts = 90;
    static constexpr int kTargetBoxes = 40;
    static constexpr int kNameLength = 20;

    struct RwrEmitter {
        int32_t typeCode = 0;
        float x = 0, y = 0;  // m
        int32_t reserved0 = 0;
        int32_t blink = 0;  // new or locking: drawn every other 300 ms
        int32_t reserved1 = 0;
    };
    struct StoresEntry {
        int32_t subtype = 0, count = 0, reserved = 0;
        int32_t category = -1;  // 0..9 by the bezel button that selects it
        char name[kNameLength + 1] = {};
    };
    struct Waypoint {
        float x = 0, y = 0, z = 0;
        char name[kNameLength + 1] = {};
        float bearing = 0;   // radians
        float distance = 0;  // m
        int32_t kind = 0;    // 5: a target
    };
    struct HarmEmitter {
        int32_t typeCode = 0, flagged = 0, id = 0;
        float mapX = 0, mapY = 0;
    };
    struct DataLinkContact {
        float x = 0, y = 0;
        uint32_t packedId = 0;
        float headingOrRadius = 0;  // radians; for a missile site its threat radius in m
        int32_t side = 0;
        int32_t category = 4;  // 0 ground, 1 sea, 2 aircraft, 3 missile site, 4 other
        int32_t targetKind = 0;
        uint32_t targetId = 0;
    };
    struct TargetBox {
        uint8_t locked = 0;
        int32_t x = 0, y = 0, left = 0, top = 0, right = 0, bottom = 0;
    };
    // The sensor pod and TV pages.
    struct Pod {
        float azimuth = 0, elevation = 0;  // line of sight, -1..1 across the picture
        int32_t status = 0;                // 1 in range, 2 uncaged, 3 no range, 4 track, 5 terrain
        float time = 0;                    // s
        float zoom = 1;
        int32_t laser = 0;
        float slantRange = 0;  // m
        int32_t available = 0;
    };
    // What the radar page reads of each radar contact beyond the radar picture's record (same
    // index).
    struct RadarTrack {
        uint8_t moving = 1;
        float speed = 0;      // knots
        float dataValue = 0;  // shown times 10
    };
    // The radar page's scope geometry beyond the contacts.
    struct RadarScope {
        float azimuthOffset = 0, azimuthScale = 1;
        float scanFractionX = 0.5f, scanFractionY = 0.5f;
        int32_t designatedGround = 0;
    };
    // Where the 3D cockpit model stands: world (x, z, height) of the eye, model (x, y, z) from
    // the eye, attitude (pitch, heading, roll) of the aircraft and the model offset (x, z, y)
    // beyond the pivot part, which sits at the eye.
    struct Placement {
        float world[3] = {}, model[3] = {}, attitude[3] = {}, offset[3] = {};
    };

    std::array<RwrEmitter, kRwrEmitters> rwr{};
    int rwrCount = 0;
    std::array<StoresEntry, kStoresEntries> stores{};
    int selectedStore = 0;
    std::array<int32_t, 3> bays{};
    int32_t gunRounds = 0;
    int32_t releaseQuantity = 1, releaseInterval = 0;
    std::array<Waypoint, kWaypoints> route{};
    int routeCount = 0, currentWaypoint = 0;
    double routeTimeToGo = 0;  // s
    float steerX = 0, steerY = 0, steerZ = 0;
    std::array<HarmEmitter, kHarmEmitters> harm{};
    int harmCount = 0;
    int32_t harmInRange = 0, harmNoSource = 0;
    float mapOffsetX = 0, mapOffsetY = 0, mapScale = 1;
    std::array<DataLinkContact, kDataLinkContacts> dataLink{};
    int dataLinkCount = 0;
    uint32_t ownId = 0;
    int32_t tacticalRange = 40;  // nautical miles
    Pod pod;
    std::array<TargetBox, kTargetBoxes> boxes{};
    int boxCount = 0;
    RadarScope scope;
    std::array<RadarTrack, 40> radarTracks{};
    Placement placement;

    static int clampCount(int n, int size) { return n < 0 ? 0 : std::min(n, size); }
    template <class T, size_t N>
    static int copyList(std::array<T, N>& to, const T* from, int count) {
        const int n = from ? clampCount(count, int(N)) : 0;
        for (int i = 0; i < n; ++i) to[size_t(i)] = from[i];
        return n;
    }
    void setRwr(const RwrEmitter* e, int n) { rwrCount = copyList(rwr, e, n); }
    void setStores(const StoresEntry* e, int n) {
        const int k = copyList(stores, e, n);
        for (int i = k; i < kStoresEntries; ++i) stores[size_t(i)] = StoresEntry{};
    }
    void setRoute(const Waypoint* w, int n, int current, double timeToGo) {
        routeCount = copyList(route, w, n), currentWaypoint = current, routeTimeToGo = timeToGo;
    }
    void setHarm(const HarmEmitter* e, int n) { harmCount = copyList(harm, e, n); }
    void setDataLink(const DataLinkContact* c, int n, uint32_t own) { dataLinkCount = copyList(dataLink, c, n), ownId = own; }
    void setBoxes(const TargetBox* b, int n) { boxCount = copyList(boxes, b, n); }
    static void setName(char (&to)[kNameLength + 1], const char* from) {
        std::snprintf(to, sizeof to, "%s", from ? from : "");
    }
};
