#pragma once
// The quick mission generator: turns a quick-mission file (an ordinary mission file of the
// tables database) into a flyable mission from a few choices. It opens the file into the
// Mission group of the tables, edits ten of its tables (settings, SAM and AAA sites, target
// templates, eight flights), builds positions, targets and flight plans from template
// missions, and saves it back; the mission loader then loads it like any other mission.
// Split by topic: QuickMissionGenerator.cpp (file, sides, fly-now), QuickMissionSettings.cpp,
// QuickMissionBuild.cpp, QuickMissionFlights.cpp. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/Vec3.h"

class MissionLoader;
class TablesManager;

// The mission choices of the quick mission editor.
struct QuickMissionSettings {
    std::string name;
    std::string terrain;
    float startTime = 0.0f;    // s after midnight
    float missionVar1 = 0.0f;  // starting range, nautical miles
    int kind = 0;              // 1 air-to-air, 2 neither, 3 air-to-ground, 4 both
    bool missionVar2 = false;  // heading choices of the build
    bool missionVar3 = false;
    int samSites = 0;
    int aaaSites = 0;
    int32_t revivalCount = 0;
    float revivalDelay = 0.0f;
    bool weaponReload = false;
};

// One of the eight flights, by callsign.
struct QuickFlight {
    std::string callsign;
    int planeCount = 0;  // 0 to 4; 0: not in the mission
    std::string aircraft;
    std::string missionType;  // "Navigate", "CAP", "CAS" or "Strike"
    float altitudeFeet = 0.0f;  // 0: ground start
    bool isBlue = false;
};

// An aircraft or object the editor offers (the QmeObjects table).
struct QmeObjectInfo {
    std::string objectName;
    std::string displayName;
    bool isBlueForce = false;
    bool isRedForce = false;
    bool isControlled = false;
};

// The key of a template file name: upper case, without the first theatre name, "QME_" and
// ".PMS" ("QME_RADARIraq.pms" → "RADAR").
std::string templateKey(const std::string& name);
// Degrees from one position to another, 0 along +y growing towards +x, in (-180, 180].
float bearingDegrees(const Vec3& from, const Vec3& to);
// Adds the distance to the first coordinate.
void offsetX(Vec3& position, float distance);

class QuickMissionGenerator {
public:
    static constexpr int kCallsignCount = 8;
    static const char* const kCallsigns[kCallsignCount];
    static constexpr int kMaxQmeObjects = 100;
    static constexpr int32_t kQuickMissionId = 10000;
    static constexpr float kFeetPerMetre = 3.281f;
    static constexpr float kMetresPerNauticalMile = 1854.0f;
    static constexpr int kTargetKindCount = 5;
    static const char* const kTargetKinds[kTargetKindCount];

    explicit QuickMissionGenerator(MissionLoader* context);
    ~QuickMissionGenerator();
    QuickMissionGenerator(const QuickMissionGenerator&) = delete;
    QuickMissionGenerator& operator=(const QuickMissionGenerator&) = delete;

    // --- The quick-mission file ---
    // Unloads the current mission and opens the file's ten tables; a name that is no file as
    // given is looked up in the missions directory.
    bool openMissionFile(const std::string& fileName);
    // Releases the tables unless a mission is loaded; always true.
    bool closeMissionFile();
    void ensureOpen();
    // Saves the ten tables into the file; false when a save failed (the old file is kept).
    bool saveMissionFile(const std::string& fileName);
    bool isOpen() const { return _open; }
    static const std::string& currentMissionFile();

    // --- Settings and templates ---
    bool readSettings(QuickMissionSettings& settings);
    bool writeSettings(const QuickMissionSettings& settings);
    void addSamSite(const std::string& name);
    void addAaaSite(const std::string& name);
    bool addTargetTemplate(const std::string& kind);
    bool removeTargetTemplate(const std::string& kind);
    // Capacity in, number of records out; false (nothing copied) when names is too small.
    bool listTargetTemplates(std::string* names, int& count);
    // The base templates of a theatre for day or night ("BMNellisAFB.pms", ...).
    static std::vector<std::string> baseTemplates(const std::string& terrain, bool night);
    // Night is after 19:00 or before 05:00.
    static bool isNight(float startTime);

    // --- The build ---
    // Builds the mission in the open tables and saves it; false when a save failed.
    bool buildMission(const std::string& fileName);
    // 20 nautical miles out from the airbase tower nearest the position, along the reverse of
    // its heading; false when the theatre has no tower (the waypoint is then left out).
    bool approachPoint(const Vec3& position, Vec3& out);

    // --- Flights and random missions ---
    bool readFlight(QuickFlight& flight);
    bool writeFlight(const QuickFlight& flight);
    void randomizeFlight(QuickFlight& flight);
    // Capacity in, number of records out (at most kMaxQmeObjects); false when too small.
    bool listQmeObjects(QmeObjectInfo* objects, int& count);
    bool randomizeMission(bool keepTerrain, int flightCount);

    // --- Fly-now and sides ---
    // A fly-now mission at random; empty when the settings list none ([FlyNow] "MissionCount"
    // 0, or below -1).
    std::string flyNowMissionName();
    bool isBlueCallsign(const std::string& callsign);
    std::string sideOfCallsign(const std::string& callsign);

private:
    void fillCallsignSides();
    TablesManager* tables() const;
    int32_t table(const char* name) const;
    // First record of h whose column equals value (case ignored), from record `from`; -1.
    int32_t findFirst(int32_t h, const char* column, const std::string& value, int32_t from = 0) const;
    int32_t countMatches(int32_t h, const char* column, const std::string& value) const;
    std::string text(int32_t h, const char* column, int32_t record) const;
    float real(int32_t h, const char* column, int32_t record) const;
    bool flag(int32_t h, const char* column, int32_t record) const;
    // A name under the missions directory, or empty when it would leave it.
    std::string inMissionsDirectory(const std::string& name);

    bool _open = false;
    MissionLoader* _context;
    std::map<std::string, bool> _callsignSides;
};
