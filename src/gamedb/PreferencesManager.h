#pragma once
// The player's preferences: sound, graphics, controls and gameplay blocks and the key mappings,
// one record per option in the pilot's "Preferences" table. Each block is handed to the part of
// the program that acts on it; every block can also be had for a level (-1 current, 0 the
// defaults, 1..4 the built-in levels of graphics and gameplay).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "Projects/Objects/TGENAPI/DisplayMode.h"

struct SoundPrefs {
    int32_t masterSound = 3;
    bool mute = false;
    float engineVolume = 0.0f, specialFx = 0.0f, speechVolume = 0.0f, backgroundMusic = 0.0f;
    bool disableProcessing = false;
};

struct GraphicsPrefs {
    int32_t graphicLevel = 3, terrainBitmapLod = 4, terrainMeshLod = 4, objectsLod = 3, specialFxLod = 3, coverLod = 3;
    int32_t width = 800, height = 600, depth = 16, cockpitWidth = 640, cockpitHeight = 480;
    int32_t objectsDensity = 1, cloudLod = 1;
    bool objectIllumination = true, environmentIllumination = true, terrainMultitexture = true,
         specularHighlight = true, bilinearFiltering = true, trilinearFiltering = true, fullScreen = true,
         shadows = true, smokeTrails = true, externalStores = true, objectMipMap = false;
};

struct ControlPrefs {
    bool useJoystick = false, useThrottle = false, useRudder = false, useForceFeedback = false;
    int32_t deadZone = 1;
};

struct GameplayPrefs {
    int32_t gameplayLevel = 3;
    bool collisionDetection = true, noWind = true, noWeather = true, noBlackouts = true, noSpins = true,
         noStalls = true, easyLanding = true, easyAiming = true, easyTargeting = false, invulnerable = true,
         noCrashes = true, noMalfunctions = true, unlimitedWeapon = true, unlimitedFuel = true,
         fullWaypointName = false, missionRecording = false, basicFlightModel = true;
    bool enemyLevel[3] = {false, true, false};
    bool displayObjectName = false, realisticHeadMovement = false, waypointCompass = false, menuTooltips = true,
         cheatRadar = false, autoWebUpdating = false;
};

struct KeyMapping {
    int32_t actionId = 0;
    int32_t joystickEvent = -1;
    int32_t keyboardEvent = 0;  // scan code in the low 16 bits, modifier mask in bits 16..23
    std::string description;
    std::string firstExpression = "[None]", secondExpression = "[None]", thirdExpression = "[None]";
};

// The score adjustments in percentage points, one per switch state.
struct ScoreAdjustments {
    static constexpr int kCount = 29;
    float entries[kCount] = {};
};

class PreferencesManager {
public:
    static constexpr int kMappingCapacity = 150;

    static PreferencesManager& instance();
    static void destroyInstance();

    // Reads the pilot's preferences (the defaults on his first run, which then saves them) and
    // applies every block.
    void load();
    // False, writing nothing, before the first load.
    bool save();
    bool loaded() const { return _loaded; }
    bool firstRun() const { return _firstRun; }

    void getSoundPrefs(SoundPrefs& out, int level);
    void getGraphicsPreset(GraphicsPrefs& out, int level);
    void getControlPrefs(ControlPrefs& out, int level);
    void getGameplayPreset(GameplayPrefs& out, int level);
    bool getScoreAdjustments(ScoreAdjustments& out) const;
    // capacity in, written out; levels outside -1..5 leave both alone.
    void getKeyMappings(KeyMapping* out, int& count, int level);

    void applySoundPrefs(const SoundPrefs& p);
    void applyGraphicsPrefs(const GraphicsPrefs& p);
    void applyControlPrefs(const ControlPrefs& p);
    void applyGameplayPrefs(const GameplayPrefs& p);
    void applyKeyMappings(const KeyMapping* list, int count);
    // The pilot's bindings into the action table again (a reload of the options file resets the
    // table to its defaults); none before a pilot's are applied.
    void reapplyKeyMappings() { applyKeyMappings(_mappings, _mappingCount); }
    // Sends the action's press as a key press would; ids outside 0..180 do nothing.
    void executeAction(int actionId);

    const KeyMapping* keyMappings() const { return _mappings; }
    int keyMappingCount() const { return _mappingCount; }
    // The URL and file of the news page a load with "Auto Web Updating On" fetched (tests).
    const std::string& webUrl() const { return _webUrl; }
    // Who fetches that page (the front end's download thread); none: nothing is fetched.
    using WebDownloader = std::function<void(const std::string& url, const std::string& file)>;
    static void setWebDownloader(WebDownloader downloader);

    // Option access; a missing record is created with the default (and the table saved).
    enum Column { Value, DefaultValue };
    bool readBoolOption(Column c, const char* name, bool def);
    int32_t readIntOption(Column c, const char* name, int32_t def);
    float readFloatOption(Column c, const char* name, float def);
    void writeBoolOption(Column c, const char* name, bool v);
    void writeIntOption(Column c, const char* name, int32_t v);
    void writeFloatOption(Column c, const char* name, float v);

    // Tests: forget the cached table handles (a new tables database).
    void resetTables();
    // Tests: the machine the graphics levels see (null: the renderer's profile and modes).
    void setMachineOverride(const SystemProfile* profile, const std::vector<DisplayMode>* modes);

private:
    PreferencesManager() = default;
    bool openTables();
    void readSoundPrefs(Column c, SoundPrefs& out);
    void readGraphicsPrefs(Column c, GraphicsPrefs& out);
    void readControlPrefs(Column c, ControlPrefs& out);
    void readGameplayPrefs(Column c, GameplayPrefs& out);
    void readKeyMappings(KeyMapping* out, int& count, int level);
    void saveKeyMappings();
    template <class T>
    T readOption(Column c, const char* name, T def);
    template <class T>
    void writeOption(Column c, const char* name, T v);

    SoundPrefs _sound;
    GraphicsPrefs _graphics;
    ControlPrefs _controls;
    GameplayPrefs _gameplay;
    KeyMapping _mappings[kMappingCapacity];
    int _mappingCount = 0;
    bool _loaded = false, _firstRun = false;
    std::string _webUrl;
    bool _machineOverride = false;
    SystemProfile _profile;
    std::vector<DisplayMode> _modes;

    int32_t _prefs = -1, _name = -1, _value = -1, _default = -1;
    int32_t _user = -1, _userAction = -1, _userKey = -1, _userJoy = -1, _userExpr[3] = {-1, -1, -1};
    int32_t _defaults = -1, _defAction = -1, _defDescription = -1, _defKey[6] = {-1, -1, -1, -1, -1, -1},
            _defExpr[3] = {-1, -1, -1};
};
