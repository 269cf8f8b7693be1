#pragma once
// The aircraft loadouts of the mission: for each flight being planned, the stores of up to
// four aircraft on eleven stations, edited station by station within the plane's weapon
// configuration and the campaign's stock (a scratch copy until flying begins), read from and
// written to loadout files (".ldt"), reset to the mission's default and finally applied to
// the aircraft. Also the two services the flying simulation asks: the station contents handed
// to an aircraft's motion, and the weight of its external fuel tanks. Planning services for
// the loadout editor are in LoadoutPlanning.cpp. Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "SimUnit/GameEventRecord.h"
#include "gamedb/CampaignResourceManager.h"
#include "kernel/Vec3.h"

class CEntity;
class MissionLoader;

// A changed station of an applied flight, as its listeners hear of it (kind 17).
class StationLoadRecord : public GameEventRecord {
public:
    static constexpr int kKind = 17;
    StationLoadRecord(const std::string& weapon, int32_t quantity, int station, int32_t formationId)
        : GameEventRecord(kKind, nullptr, weapon.c_str()), quantity(quantity), station(station), formationId(formationId) {}
    int32_t quantity;
    int station;
    int32_t formationId;
};

class LoadoutManager {
public:
    static constexpr int kStations = 11;
    static constexpr int kAircraft = 4;
    static constexpr int kFileTextLimit = 40;  // characters of a name read from a loadout file

    struct StationLoad {
        std::string weapon;
        int32_t quantity = 0;
        CEntity* store = nullptr;
        Vec3 pylon;
    };
    struct FlightLoadout {
        std::array<std::array<StationLoad, kStations>, kAircraft> stations{};
        int32_t formationId = -1;
        std::string plane;
        float basicOperationWeight = 0.0f;
        int32_t stationCount = 0;
        LoadoutManager* owner = nullptr;
        std::array<bool, kStations> changed{};
    };
    struct WeaponInfo {
        std::string name, loadoutFilter, picture, description, type, subtype, graphicRep;
        float pressure = 0.0f, radius = 0.0f, penetrationFactor = 0.0f, drag = 0.0f, maxRange = 0.0f;
        int32_t weight = 0;
    };
    struct WeaponOption {
        std::string name, loadoutFilter, picture, description;
        int32_t count = 0;
        int32_t weight = 0;
        int32_t station = 0;
    };
    struct LoadoutSummary {
        std::string plane, picture, description, formation;
        int32_t stationCount = 0;
        int32_t totalWeight = 0, leftWeight = 0, rightWeight = 0, maxTakeOffWeight = 0;
    };
    // A loadout file as read: the plane, and per station a weapon and a quantity (-1 when the
    // file has none for it).
    struct LoadoutFile {
        std::string plane;
        std::array<std::string, kStations> weapons;
        std::array<int32_t, kStations> quantities{};
    };

    explicit LoadoutManager(MissionLoader* context = nullptr) : _context(context) {}
    ~LoadoutManager();
    LoadoutManager(const LoadoutManager&) = delete;
    LoadoutManager& operator=(const LoadoutManager&) = delete;

    // --- Selection and editing ---
    bool selectFlight(int32_t formationId);
    bool setStation(int station, int32_t quantity, const std::string& weapon);
    bool resetToDefault();
    bool loadFile(const std::string& path);
    // Written through a temporary file and a rename.
    bool saveFile(const std::string& path);
    // One station edit from the network: acted on only when it comes from the host or from the
    // player who owns the flight; a local call passes sender -1.
    void applyStationMessage(int32_t formationId, int station, int32_t quantity, const std::string& weapon,
                             int sender = -1);

    // --- Application ---
    bool applyFlight(int32_t formationId);
    bool applyAll();
    // Whether a station of a flight being planned was changed since the flight was selected.
    bool hasChanges() const;
    void reset();
    void forgetFlight(int32_t formationId);

    // --- Services to the simulation ---
    // The eleven stations of the aircraft's stores management as a stores input (type 12) to
    // its motion. Nothing without a player aircraft, for the player's own aircraft and for a
    // flight-model motion (type 30), which takes its stores from the stores management.
    static void sendStoresToMotion(CEntity* aircraft);
    // Pounds of external fuel tanks (type code 670) on stations 0 to 10; 0 for a flight-model
    // motion (type 30) and for an aircraft without stores management.
    static float externalTankWeight(CEntity* aircraft);
    int32_t stationsQuantityOf(const std::string& plane) const;
    float basicOperationWeightOf(const std::string& plane) const;
    int32_t weaponWeightOf(const std::string& weapon) const;
    std::string graphicRep2DFileOf(const std::string& name) const;

    // --- Planning (LoadoutPlanning.cpp) ---
    bool weaponInfo(const std::string& name, WeaponInfo& info);
    bool weaponOption(const std::string& name, WeaponOption& option);
    bool currentStations(WeaponOption* options, int& capacity);
    bool stationOptions(int station, WeaponOption* options, int& capacity);
    bool allOptions(WeaponOption* options, int& capacity);
    bool stationLimitsOf(const std::string& weapon, int32_t* limits, int& capacity);
    int32_t maxQuantityOnStation(int station, const std::string& weapon);
    bool summary(LoadoutSummary& out);
    float totalWeight();
    float leftWeight();
    float rightWeight();
    float maxTakeOffWeight();

    // Reads a loadout file, bounded: names of at most kFileTextLimit characters, quantities
    // that are whole decimal numbers from 0 to kMaxFileQuantity. False (with why) for a file
    // that cannot be read or holds a value outside those bounds.
    static constexpr int32_t kMaxFileQuantity = 10000;
    static bool readLoadoutFile(const std::string& path, LoadoutFile& out, std::string& why);

    const FlightLoadout* current() const { return _current; }
    const CampaignResourceManager* scratch() const { return _scratch.get(); }
    size_t flightCount() const { return _flights.size(); }

private:
    CampaignResourceManager* stock() const;
    void applyRecord(FlightLoadout& record);
    void loadStationOnto(CEntity* aircraft, int station, int32_t quantity, const std::string& weapon);
    void refillFromLeader(CEntity* leader, CEntity* member);
    float stationsWeight(int from, int to);
    template <class Set>
    bool fillOptions(const Set& set, WeaponOption* options, int& capacity);

    MissionLoader* _context;
    FlightLoadout* _current = nullptr;
    std::map<int32_t, std::unique_ptr<FlightLoadout>> _flights;
    std::unique_ptr<CampaignResourceManager> _scratch;
    std::map<std::string, WeaponInfo> _weaponCache;
};
