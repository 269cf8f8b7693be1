/*
 * Two service fakes, a fixture that installs them and helpers that write small files let planning
 * screens run without a game behind them. A test fills the fakes' public fields, the screens read
 * them through the service calls, and some calls leave a trace in vectors that the test compares
 * afterwards. The list getters share one helper, so they answer a size query and a fill in the
 * same way. The fixture must be set up first, since it creates the folders and passes the fakes to
 * the shell as raw pointers.
 */
#pragma once
// The planning screens on the null host: shell and planning services that record what the
// screens ask, a mission of two player flights, and small pictures and layouts written by hand.
#include <map>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "shell/PlanningServices.h"
#include "shell/ScreenLoadOut.h"
#include "shell/TacticalMapWnd.h"

namespace plantest {

using namespace shelltest;

class PlanShellServices : public FakeServices {
public:
    // The same folder name under which PlanFixture::SetUp creates DAT and BMP, so a test that
    // changes root has to put its files there too.
    std::string dataRoot() override { return root; }
    bool getSelectedMissionName(std::string& name) override { return name = "Single1", true; }
    std::string root = "Menu";
    bool visitEntity(uint32_t id) override { return visits.push_back(int(id)), true; }
    std::vector<int> visits;
};

class FakePlanning : public PlanningServices {
public:
    // The terrain and the mission.
    float terrainW = 500000.0f, terrainH = 500000.0f;
    std::string terrainFile;
    std::vector<MapEntityInfo> entities;
    // The link between entities and ids: an entity belongs to formation 3 when its callsign maps
    // to 3 here. An entity whose callsign is not in the map is no member of a formation.
    std::map<std::string, int> formations;          // callsign to id
    std::map<int, std::vector<MapWaypoint>> routes;  // id to waypoints
    std::string ownFormation;
    int ownPosition = 0;
    bool paused = false, canLoadout = true, replaying = false;
    std::string loadedFile = "Single1.pms";
    std::vector<MapWaypoint> edits;
    std::vector<bool> recorder, cameraReady;

    // The loadout.
    LoadoutAircraftInfo aircraft;
    // Eleven stations, index 0 to 10, the range setLoadoutStation accepts; capacities has the same
    // length, so both are read by station number.
    std::vector<LoadoutWeaponInfo> weapons, stations = std::vector<LoadoutWeaponInfo>(11);
    std::vector<int32_t> capacities = std::vector<int32_t>(11, 0);
    std::vector<std::string> calls;

    void terrainExtent(float& w, float& h) override { w = terrainW, h = terrainH; }
    // A plain top view: grey-green land with a line every 20 km (else the default black).
    bool gridTerrain = false;
    // x and y are the world point at the centre of rect, and range is the world distance across
    // its width. The base draws first, and the grid covers it when gridTerrain is set.
    bool drawTerrainMap(g2::DC& dc, float x, float y, const ui::Rect& rect, float range) override {
        PlanningServices::drawTerrainMap(dc, x, y, rect, range);
        if (!gridTerrain) return true;
        dc.fillRect(rect, g2::Brush{0x304838});
        const float perPx = range / float(std::max(1, rect.width()));
        for (int px = rect.left; px < rect.right; ++px) {
            const float wx = x + float(px - (rect.left + rect.right) / 2) * perPx;
            // A column is painted where its left and right edges fall into different 20 km cells.
            // With range 200000 over 400 pixels a pixel is 500 m, so the column from 19500 to
            // 20000 gets the line.
            if (int(wx / 20000.0f) != int((wx + perPx) / 20000.0f)) dc.fillRect({px, rect.top, px + 1, rect.bottom}, g2::Brush{0x405848});
        }
        for (int py = rect.top; py < rect.bottom; ++py) {
            // World y grows upwards while pixel rows grow downwards, hence the minus sign here and
            // in the comparison below. The scale is taken from the width for both axes, so cells
            // stay square.
            const float wy = y - float(py - (rect.top + rect.bottom) / 2) * perPx;
            if (int(wy / 20000.0f) != int((wy - perPx) / 20000.0f)) dc.fillRect({rect.left, py, rect.right, py + 1}, g2::Brush{0x405848});
        }
        return true;
    }
    bool terrainFileName(std::string& name) override { return name = terrainFile, !terrainFile.empty(); }
    bool getPlayerSideInfo(const std::string&, std::string& file) override { return file = "Single1.pms", true; }
    bool getPlannedMissionName(std::string& name) override { return name = "Single1", true; }
    bool getLoadedMissionFileName(std::string& name) override { return name = loadedFile, true; }
    bool isGamePaused() override { return paused; }
    template <class T>
    static bool list(const std::vector<T>& from, T* out, int& count) {
        // A null out asks for the size. Otherwise count is the room on entry and the number copied
        // on return: room for 4 of 11 items copies 4 and still returns true.
        if (!out) return count = int(from.size()), true;
        count = std::min(count, int(from.size()));
        for (int i = 0; i < count; ++i) out[i] = from[size_t(i)];
        return true;
    }
    bool getMapEntities(MapEntityInfo* out, int& count) override { return list(entities, out, count); }
    // Indexing the map adds an empty route for an unknown id, so such a formation reports zero
    // waypoints and success, not failure.
    bool getFormationWaypoints(MapWaypoint* out, int& count, int id) override { return list(routes[id], out, count); }
    bool applyFormationEdit(const MapWaypoint& w) override { return edits.push_back(w), true; }
    bool findFormationByName(const std::string& name, int& id) override {
        auto it = formations.find(name);
        // An unknown name gives -1 and false, and formationHasMembers answers false for that same
        // -1.
        id = it == formations.end() ? -1 : it->second;
        return id >= 0;
    }
    bool formationHasMembers(int id) override { return id >= 0; }
    bool getFormationLabel(int id, std::string& label) override { return label = "Leader" + std::to_string(id), true; }
    bool getFormationMemberInfo(MapEntityInfo& info, int id, int position) override {
        // The position asked for counts from 0 and the entity's own from 1, so position 0 finds
        // the entity with position 1. The count test comes before the indexing, which would
        // otherwise add the unknown callsign with id 0 and make it match formation 0.
        for (const MapEntityInfo& e : entities)
            if (formations.count(e.callsign) && formations[e.callsign] == id && e.position == position + 1)
                return info = e, true;
        return false;
    }
    bool getPlayerAircraftSlots(MapEntityInfo* out, int& count) override {
        std::vector<MapEntityInfo> slots;
        for (const MapEntityInfo& e : entities)
            if (!e.callsign.empty()) slots.push_back(e);
        return list(slots, out, count);
    }
    int getLocalPlayerSide() override { return localSide; }
    int localSide = 0;
    // An empty ownFormation means no switch target: the result is false, though both outputs are
    // still written.
    bool querySwitchTarget(std::string& f, int& p) override { return f = ownFormation, p = ownPosition, !f.empty(); }
    bool getSwitchTargetInfo(std::string& f) override { return f = ownFormation, !f.empty(); }
    bool setSwitchTargetFormation(int id, int& p) override {
        calls.push_back("switch " + std::to_string(id));
        return p = 0, true;
    }
    bool canChangeLoadout() override { return canLoadout; }
    void setRecorderFlag(bool on) override { recorder.push_back(on); }
    bool isReplayingRecording() override { return replaying; }
    void setCameraReady(bool r) override { cameraReady.push_back(r); }

    bool getLoadoutAircraftInfo(LoadoutAircraftInfo& info) override { return info = aircraft, true; }
    bool getLoadoutWeapons(LoadoutWeaponInfo* out, int& count) override { return list(weapons, out, count); }
    bool getLoadoutStations(LoadoutWeaponInfo* out, int& count) override { return list(stations, out, count); }
    bool getStationCapacities(int32_t* out, int& count, const std::string& weapon) override {
        // Recorded on each call, so a size query followed by a fill leaves two entries.
        calls.push_back("capacities " + weapon);
        return list(capacities, out, count);
    }
    bool setLoadoutStation(int station, int quantity, const std::string& weapon) override {
        // Recorded before the checks, so a refused request shows up in calls as well.
        calls.push_back("set " + std::to_string(station) + " " + std::to_string(quantity) + " " + weapon);
        if (station < 0 || station > 10 || quantity < 0 || weapon.empty()) return false;
        LoadoutWeaponInfo& st = stations[size_t(station)];
        // The weapon's details are copied first and the name, quantity and station written over
        // them; in the other order the copy would undo them. A name not found in weapons keeps the
        // station's other fields as they were.
        for (const LoadoutWeaponInfo& w : weapons)
            if (w.name == weapon) st = w;
        st.name = weapon;
        st.quantity = quantity;
        st.station = station;
        return true;
    }
    bool loadLoadoutFile(const std::string& path) override { return calls.push_back("load " + path), true; }
    bool saveLoadoutFile(const std::string& path) override { return calls.push_back("save " + path), true; }
    bool applyDefaultLoadout() override { return calls.push_back("default"), true; }
    bool releaseLoadoutWork() override { return calls.push_back("release"), true; }
};

// A 24-bit .bmp whose colour comes from the point.
template <class Colour>
inline void writePicture(const std::string& path, int w, int h, Colour colour) {
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16,
    // while 208 pixels take 624 and need no padding.
    const int stride = (w * 3 + 3) & ~3;
    std::string f(size_t(54 + stride * h), '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f[0] = 'B', f[1] = 'M';
    // File size, offset of the pixels (14 bytes of file header and 40 of info header), info header
    // size, width and height. Fields not set stay zero from the string's fill, which means no
    // compression.
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height stores the bottom row first, so file row 0 asks for the colour of
            // picture row h - 1.
            const uint32_t c = colour(x, h - 1 - y);
            char* p = f.data() + 54 + size_t(y) * size_t(stride) + size_t(x) * 3;
            // The colour has red in its low byte, while the file wants blue, green, red.
            p[0] = char(c >> 16), p[1] = char(c >> 8), p[2] = char(c);
        }
    ASSERT_TRUE(plat::fs::writeFileAtomic(path, f));
}

inline void putText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(plat::fs::writeFileAtomic(path, text)) << path;
}
inline void putBmp(const std::string& path, int w, int h, uint32_t colour) {
    writePicture(path, w, h, [colour](int, int) { return colour; });
}

// Packs a point as mouse messages carry it, y in the high half: at(3, 2) is 0x20003. The mask
// keeps a negative x from spilling into y.
inline intptr_t at(int x, int y) { return intptr_t((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF)); }

class PlanFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setShellServices(&shellFake);
        setPlanningServices(&plan);
        TacticalMapWnd::resetView();
        ASSERT_TRUE(plat::fs::makeDirs("Menu/DAT"));
        ASSERT_TRUE(plat::fs::makeDirs("Menu/BMP"));
        ASSERT_TRUE(plat::fs::makeDirs("Resource"));
        putBmp("Menu/BMP/navigate.bmp", 208, 228, 0x404040);
    }
    void TearDown() override {
        // The base goes first, while the planning fake is still installed; the pointer is then
        // cleared before the member it points to is destroyed.
        ShellFixture::TearDown();
        setPlanningServices(nullptr);
    }
    PlanShellServices shellFake;
    FakePlanning plan;
};

}  // namespace plantest
