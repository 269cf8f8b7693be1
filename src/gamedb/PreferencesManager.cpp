/*
 * Moves the player's settings between the Preferences and key-mapping tables, the blocks cached in
 * the manager and the running subsystems. load() reads the blocks from the stored values, or as
 * level 0 on a first run, and hands them to the apply methods, which cache them and pass them on;
 * save() writes the cached blocks back. _loaded tells the level -1 getters whether to answer from
 * the cache or the table, and it bars save() until a load has finished. The visit() functions tie
 * option names to fields and defaults, so reading and writing share one list.
 */
#include "gamedb/PreferencesManager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "Projects/Objects/OBJECTSLAYER/RenderDetailSettings.h"
#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "Projects/Objects/TGENAPI/DisplayMode.h"
#include "SimUnit/PlayerInputDevice.h"
#include "SoundUnit/SpeechManager.h"
#include "app/GameOptionsRecord.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "tables/TablesManager.h"
#include "visuals/ModelRegistry.h"

namespace {

// A function-local static is created on first use, independent of the initialisation order between
// source files. destroyInstance() empties it; a later instance() call builds a fresh manager, and
// references taken earlier are no longer valid.
std::unique_ptr<PreferencesManager>& slot() {
    static std::unique_ptr<PreferencesManager> p;
    return p;
}

// Every option of a block with its name and the default a missing record receives.
template <class F>
void visit(SoundPrefs& p, F&& f) {
    // The type of the default selects the accessor in readBlock(): bool, int32_t, and otherwise
    // float. That is why whole numbers are written int32_t(3) and volumes 0.0f; the type has to
    // agree with the field, from which writeBlock() chooses.
    f("Master Sound", p.masterSound, int32_t(3));
    f("Mute", p.mute, false);
    f("Engine Volume", p.engineVolume, 0.0f);
    f("Special FX", p.specialFx, 0.0f);
    f("Speech Volume", p.speechVolume, 0.0f);
    f("Background Music", p.backgroundMusic, 0.0f);
    f("Disable Processing", p.disableProcessing, false);
}

template <class F>
void visit(GraphicsPrefs& p, F&& f) {
    f("Graphic Level", p.graphicLevel, int32_t(3));
    f("Terrain Bitmap LOD", p.terrainBitmapLod, int32_t(4));
    f("Terrain Mesh LOD", p.terrainMeshLod, int32_t(4));
    f("Objects LOD", p.objectsLod, int32_t(3));
    f("Special FX LOD", p.specialFxLod, int32_t(3));
    f("Cover LOD", p.coverLod, int32_t(3));
    f("Width of Resolution", p.width, int32_t(800));
    // The name is the key looked up in the table, letter for letter. Changing its spelling would
    // miss the stored row, and readOption() would then add another one holding the default 600.
    f("Height of Rsolution", p.height, int32_t(600));
    f("Depth of Resolution", p.depth, int32_t(16));
    f("Cockpit width resolution", p.cockpitWidth, int32_t(640));
    f("Cockpit height resolution", p.cockpitHeight, int32_t(480));
    f("Objects Density", p.objectsDensity, int32_t(1));
    f("Cloud LOD", p.cloudLod, int32_t(1));
    f("Object Illumination", p.objectIllumination, true);
    f("Environment Illumination", p.environmentIllumination, true);
    f("Terrain Multitexture", p.terrainMultitexture, true);
    f("Specular Highlight", p.specularHighlight, true);
    f("Bilinear Filtering", p.bilinearFiltering, true);
    f("Trilinear Filtering", p.trilinearFiltering, true);
    f("Full Screen", p.fullScreen, true);
    f("Shadows", p.shadows, true);
    f("Smoke Trails", p.smokeTrails, true);
    f("External Stores", p.externalStores, true);
    f("Object MipMap", p.objectMipMap, false);
}

template <class F>
void visit(ControlPrefs& p, F&& f) {
    f("Use Joystick", p.useJoystick, false);
    f("Use Throttle", p.useThrottle, false);
    f("Use Rudder", p.useRudder, false);
    f("Use Force Feedback Effect", p.useForceFeedback, false);
    f("Dead Zone", p.deadZone, int32_t(1));
}

// The level and the switches; the enemy level is its own option.
template <class F>
void visit(GameplayPrefs& p, F&& f) {
    f("Gameplay Level", p.gameplayLevel, int32_t(3));
    f("Collision Detection", p.collisionDetection, true);
    f("No wind", p.noWind, true);
    f("No Weather", p.noWeather, true);
    f("No Blackouts", p.noBlackouts, true);
    f("No spins", p.noSpins, true);
    f("No Stalls", p.noStalls, true);
    f("Easy Landing", p.easyLanding, true);
    f("Easy Aiming", p.easyAiming, true);
    f("Easy Targeting", p.easyTargeting, false);
    f("Invulnerable", p.invulnerable, true);
    f("No Crashes", p.noCrashes, true);
    f("No Mulfunctions", p.noMalfunctions, true);
    f("Unlimited Weapon", p.unlimitedWeapon, true);
    f("Unlimited Fuel", p.unlimitedFuel, true);
    f("Full Waypoint Name", p.fullWaypointName, false);
    f("Mission Recording On", p.missionRecording, false);
    f("Basic Flight Model", p.basicFlightModel, true);
    f("Display Object Name", p.displayObjectName, false);
    f("Realistic Head Movement", p.realisticHeadMovement, false);
    f("Waypoint Compass", p.waypointCompass, false);
    f("Menu Tooltips", p.menuTooltips, true);
    f("Cheat Radar On", p.cheatRadar, false);
    f("Auto Web Updating On", p.autoWebUpdating, false);
}

// For a level of 0 to 2 exactly one of the three flags is set: level 2 gives false, false, true.
// Another number clears all three, and applyGameplayPrefs() then leaves the enemy level unchanged.
void setEnemyLevel(GameplayPrefs& p, int level) {
    for (int i = 0; i < 3; ++i) p.enemyLevel[i] = i == level;
}

TablesManager* tables() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

}  // namespace

PreferencesManager& PreferencesManager::instance() {
    std::unique_ptr<PreferencesManager>& p = slot();
    if (!p) p.reset(new PreferencesManager);
    return *p;
}

void PreferencesManager::destroyInstance() { slot().reset(); }

// A null profile ends the override, and getGraphicsPreset() asks the graphics API again. Profile
// and modes are copied, so the caller's objects need not outlive the call. An override without
// modes lists none, which makes getGraphicsPreset() fall back to 640x480 at 16 bits.
void PreferencesManager::setMachineOverride(const SystemProfile* profile, const std::vector<DisplayMode>* modes) {
    _machineOverride = profile != nullptr;
    _profile = profile ? *profile : SystemProfile{};
    _modes = modes ? *modes : std::vector<DisplayMode>{};
}

// Handles at -1 make openTables() look the tables up again. Clearing _loaded and _mappingCount
// keeps settings read from the earlier tables from being saved into the next ones.
void PreferencesManager::resetTables() {
    _prefs = _user = _defaults = -1;
    _loaded = false;
    _mappingCount = 0;
}

// --- tables ------------------------------------------------------------------------------------

bool PreferencesManager::openTables() {
    TablesManager* t = tables();
    if (!t) return false;
    auto open = [&](const char* name, std::initializer_list<const char*> columns) {
        int32_t h = t->findTable(name);
        if (h <= 0) return int32_t(-1);
        // The first column stands for the whole set: when the table lacks it, the full list is
        // added before loadRecords(), so that the records are read with the columns in place.
        if (t->getColumnIndex(h, *columns.begin()) < 0) {
            h = t->openTable(name, false);
            if (h <= 0) return int32_t(-1);
            for (const char* c : columns) t->addColumn(h, c);
            t->loadRecords(h);
        }
        return h;
    };
    // A handle above 0 is kept, and its column indices with it; one still at -1 is tried again on
    // the next call. Indices are refreshed together with the handle they belong to.
    if (_prefs <= 0) {
        _prefs = open("Preferences", {"Name", "Value", "DefaultValue"});
        if (_prefs > 0) {
            _name = t->getColumnIndex(_prefs, "Name");
            _value = t->getColumnIndex(_prefs, "Value");
            _default = t->getColumnIndex(_prefs, "DefaultValue");
        }
    }
    if (_user <= 0) {
        _user = open("Keyboard&JoystickMappings", {"SimulationAction", "KeyBoardEvent", "JoystickEvent",
                                                   "FirstExpression", "SecondExpression", "ThirdExpression"});
        if (_user > 0) {
            _userAction = t->getColumnIndex(_user, "SimulationAction");
            _userKey = t->getColumnIndex(_user, "KeyBoardEvent");
            _userJoy = t->getColumnIndex(_user, "JoystickEvent");
            _userExpr[0] = t->getColumnIndex(_user, "FirstExpression");
            _userExpr[1] = t->getColumnIndex(_user, "SecondExpression");
            _userExpr[2] = t->getColumnIndex(_user, "ThirdExpression");
        }
    }
    if (_defaults <= 0) {
        _defaults = open("DefaultKeyboard&JoystickMappings",
                         {"SimulationActionDescription", "SimulationAction", "KeyBoardEvent", "KeyBoardEvent1",
                          "KeyBoardEvent2", "KeyBoardEvent3", "KeyBoardEvent4", "KeyBoardEvent5", "FirstExpression",
                          "SecondExpression", "ThirdExpression"});
        if (_defaults > 0) {
            _defDescription = t->getColumnIndex(_defaults, "SimulationActionDescription");
            _defAction = t->getColumnIndex(_defaults, "SimulationAction");
            _defKey[0] = t->getColumnIndex(_defaults, "KeyBoardEvent");
            for (int i = 1; i < 6; ++i) _defKey[i] = t->getColumnIndex(_defaults, "KeyBoardEvent" + std::to_string(i));
            _defExpr[0] = t->getColumnIndex(_defaults, "FirstExpression");
            _defExpr[1] = t->getColumnIndex(_defaults, "SecondExpression");
            _defExpr[2] = t->getColumnIndex(_defaults, "ThirdExpression");
        }
    }
    // The Preferences table alone decides the result. The two mapping tables may be missing, so
    // the key-mapping methods test their handles themselves.
    return _prefs > 0 && _name >= 0 && _value >= 0 && _default >= 0;
}

// Reads record 0 of the rows found under this name. Without a table it gives def and stores
// nothing; without a row it gives def and has writeOption() add one, so a read can change the
// table. A first read of "Dead Zone" with default 1 leaves a row with 1 in both Value and
// DefaultValue.
template <class T>
T PreferencesManager::readOption(Column c, const char* name, T def) {
    TablesManager* t = tables();
    if (!openTables() || !t) return def;
    const int32_t column = c == Value ? _value : _default;
    const int32_t view = t->findRecordString(_prefs, _name, name);
    T out = def;
    if (view >= 0 && t->recordCount(view) > 0) {
        if constexpr (std::is_same_v<T, bool>) t->getBool(view, column, 0, out);
        else if constexpr (std::is_same_v<T, int32_t>) t->getLong(view, column, 0, out);
        else t->getFloat(view, column, 0, out);
        t->closeHandle(view);
        return out;
    }
    if (view >= 0) t->closeHandle(view);
    writeOption(c, name, def);
    return def;
}

// An existing row gets v in column c alone and is not saved here; save() writes the table later. A
// missing row gets v in both columns, whichever c was asked for, and is saved at once, so neither
// column of a new row stays unset.
template <class T>
void PreferencesManager::writeOption(Column c, const char* name, T v) {
    TablesManager* t = tables();
    if (!openTables() || !t) return;
    auto set = [&](int32_t handle, int32_t column, int32_t record) {
        if constexpr (std::is_same_v<T, bool>) t->setBool(handle, column, record, v);
        else if constexpr (std::is_same_v<T, int32_t>) t->setLong(handle, column, record, v);
        else t->setFloat(handle, column, record, v);
    };
    const int32_t view = t->findRecordString(_prefs, _name, name);
    if (view >= 0 && t->recordCount(view) > 0) {
        set(view, c == Value ? _value : _default, 0);
        t->closeHandle(view);
        return;
    }
    if (view >= 0) t->closeHandle(view);
    const int32_t r = t->addRecord(_prefs);
    if (r < 0) return;
    t->setString(_prefs, _name, r, name);
    set(_prefs, _value, r);
    set(_prefs, _default, r);
    t->save(_prefs, nullptr, true);
}

// readOption() and writeOption() are templates defined in this source file, so callers elsewhere
// use these typed members. readBlock() and writeBlock() go through them as well.
bool PreferencesManager::readBoolOption(Column c, const char* n, bool d) { return readOption<bool>(c, n, d); }
int32_t PreferencesManager::readIntOption(Column c, const char* n, int32_t d) { return readOption<int32_t>(c, n, d); }
float PreferencesManager::readFloatOption(Column c, const char* n, float d) { return readOption<float>(c, n, d); }
void PreferencesManager::writeBoolOption(Column c, const char* n, bool v) { writeOption<bool>(c, n, v); }
void PreferencesManager::writeIntOption(Column c, const char* n, int32_t v) { writeOption<int32_t>(c, n, v); }
void PreferencesManager::writeFloatOption(Column c, const char* n, float v) { writeOption<float>(c, n, v); }

// --- blocks ------------------------------------------------------------------------------------

namespace {
template <class Block>
void readBlock(PreferencesManager& m, PreferencesManager::Column c, Block& b) {
    visit(b, [&](const char* name, auto& field, auto def) {
        using T = std::decay_t<decltype(def)>;
        if constexpr (std::is_same_v<T, bool>) field = m.readBoolOption(c, name, def);
        else if constexpr (std::is_same_v<T, int32_t>) field = m.readIntOption(c, name, def);
        else field = m.readFloatOption(c, name, def);
    });
}
// Writes to the Value column, which leaves the DefaultValue of existing rows for level 0 to read.
template <class Block>
void writeBlock(PreferencesManager& m, Block& b) {
    visit(b, [&](const char* name, auto& field, auto) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) m.writeBoolOption(PreferencesManager::Value, name, field);
        else if constexpr (std::is_same_v<T, int32_t>) m.writeIntOption(PreferencesManager::Value, name, field);
        else m.writeFloatOption(PreferencesManager::Value, name, field);
    });
}
}  // namespace

void PreferencesManager::readSoundPrefs(Column c, SoundPrefs& out) { readBlock(*this, c, out); }
void PreferencesManager::readGraphicsPrefs(Column c, GraphicsPrefs& out) { readBlock(*this, c, out); }
void PreferencesManager::readControlPrefs(Column c, ControlPrefs& out) { readBlock(*this, c, out); }
void PreferencesManager::readGameplayPrefs(Column c, GameplayPrefs& out) {
    readBlock(*this, c, out);
    // The level is stored as one number and spread over three flags here. A missing row counts as
    // 1, giving false, true, false.
    setEnemyLevel(out, readIntOption(c, "Enemy Level", 1));
}

namespace {
PreferencesManager::WebDownloader& webDownloader() {
    static PreferencesManager::WebDownloader d;
    return d;
}
}  // namespace

void PreferencesManager::setWebDownloader(WebDownloader downloader) { webDownloader() = std::move(downloader); }

void PreferencesManager::load() {
    // Cleared first so that the getters below read the tables; with it set, level -1 would hand
    // back the cached blocks.
    _loaded = false;
    _firstRun = readBoolOption(Value, "First Run", true);
    int level = -1;
    if (_firstRun) {
        // On a first run the level from the Menu settings becomes the stored default, where
        // getGameplayPreset() finds it under level 0 and applies that preset. With PlayerLevel 3,
        // gameplayLevel reads 3 and the switches come from level 3.
        writeIntOption(DefaultValue, "Gameplay Level", readSimSettingInt("Menu", "PlayerLevel", 3));
        level = 0;
    }
    SoundPrefs sound = _sound;
    GraphicsPrefs graphics = _graphics;
    ControlPrefs controls = _controls;
    GameplayPrefs gameplay = _gameplay;
    getSoundPrefs(sound, level);
    getGraphicsPreset(graphics, level);
    // Goes in as the capacity of the list and comes out as the number of mappings read.
    int count = kMappingCapacity;
    static KeyMapping list[kMappingCapacity];
    getKeyMappings(list, count, level);
    getControlPrefs(controls, level);
    getGameplayPreset(gameplay, level);
    applySoundPrefs(sound);
    applyGraphicsPrefs(graphics);
    applyControlPrefs(controls);
    applyGameplayPrefs(gameplay);
    applyKeyMappings(list, count);
    // Has to be set before save(), which refuses while it is false. That save also turns "First
    // Run" off, so the next load takes the stored values.
    _loaded = true;
    if (_firstRun) save();
    _webUrl.clear();
    if (GameplayOptions::instance().autoWebUpdating()) {
        // The page's address and file, copied at once; the download itself belongs to the web
        // page thread.
        const std::string destination = readSimSettingString("Web", "Destination", "resource\\menu\\bmp\\web\\web.html");
        const std::string url = readSimSettingString("Web", "URL", "");
        if (!url.empty()) _webUrl = url + " -> " + destination;
        if (!url.empty() && webDownloader()) webDownloader()(url, destination);
    }
}

bool PreferencesManager::save() {
    if (!_loaded) return false;
    writeBlock(*this, _sound);
    writeBlock(*this, _graphics);
    writeBlock(*this, _controls);
    writeBoolOption(Value, "First Run", false);
    writeBlock(*this, _gameplay);
    // Taken from GameplayOptions and not from _gameplay, so a level changed there after loading is
    // the one stored.
    writeIntOption(Value, "Enemy Level", GameplayOptions::instance().getEnemyLevel());
    saveKeyMappings();
    TablesManager* t = tables();
    if (t && _user > 0) t->save(_user, nullptr, true);
    if (t && _prefs > 0) t->save(_prefs, nullptr, true);
    _firstRun = false;
    return true;
}

// --- levels ------------------------------------------------------------------------------------

void PreferencesManager::getSoundPrefs(SoundPrefs& out, int level) {
    // Level -1 means the current settings and 0 the stored defaults. Other levels leave out as it
    // came, since sound has no presets.
    if (level == -1) {
        if (_loaded) out = _sound;
        else readSoundPrefs(Value, out);
    } else if (level == 0) {
        readSoundPrefs(DefaultValue, out);
    }
}

void PreferencesManager::getControlPrefs(ControlPrefs& out, int level) {
    int32_t caps[4] = {0, 0, 0, 0};
    if (PlayerInputDevice* input = playerInputDevice()) input->getDeviceCapabilities(caps);
    if (level == -1) {
        if (_loaded) {
            out = _controls;
            return;
        }
        readControlPrefs(Value, out);
        // A stored switch holds only when the device reports the capability: useJoystick true with
        // caps[0] at 0 becomes false. Without an input device the four values stay 0. load()
        // caches the masked result, and save() writes that.
        out.useJoystick = out.useJoystick && caps[0];
        out.useThrottle = out.useThrottle && caps[1];
        out.useRudder = out.useRudder && caps[2];
        out.useForceFeedback = out.useForceFeedback && caps[3];
    } else if (level == 0) {
        // Level 0 passes over the stored defaults of the switches and turns on what the hardware
        // offers; the dead zone alone is read from the table.
        out.useJoystick = caps[0], out.useThrottle = caps[1], out.useRudder = caps[2], out.useForceFeedback = caps[3];
        out.deadZone = readIntOption(DefaultValue, "Dead Zone", 1);
    }
}

void PreferencesManager::getGraphicsPreset(GraphicsPrefs& b, int level) {
    SystemProfile profile = _profile;
    if (!_machineOverride && theCLTgenAPI) theCLTgenAPI->getSystemProfile(profile);
    if (level == -1) {
        if (_loaded) b = _graphics;
        else readGraphicsPrefs(Value, b);
    } else if (level == 0) {
        readGraphicsPrefs(DefaultValue, b);
        // The recommended detail replaces the defaults just read for the fields assigned here;
        // others, such as coverLod and smokeTrails, keep them. Without the API, or under a machine
        // override, the initial values of RenderDetailSettings are used.
        RenderDetailSettings r;
        if (theCLTgenAPI && !_machineOverride) theCLTgenAPI->getRecommendedDetail(r);
        b.terrainBitmapLod = r.terrainRangeLevel, b.terrainMeshLod = r.terrainDetailLevel;
        b.terrainMultitexture = r.terrainBlend != 0, b.objectsLod = r.objectDetailLevel;
        b.objectsDensity = r.coverDetailLevel, b.specialFxLod = r.effectsDetailLevel, b.cloudLod = r.cloudDetailLevel;
        b.specularHighlight = r.specular != 0, b.objectIllumination = r.objectLights != 0;
        b.environmentIllumination = r.terrainLights != 0, b.bilinearFiltering = r.bilinearFilter != 0;
        b.trilinearFiltering = r.trilinearFilter != 0, b.shadows = r.shadows != 0, b.objectMipMap = r.farMipmaps != 0;
        // A rasterSpeed of 300 gives 800x600 and 299 gives 640x480. The choice is still checked
        // against the display's list below.
        if (profile.rasterSpeed >= 300) b.width = 800, b.height = 600;
        else b.width = 640, b.height = 480;
        b.depth = 16;
    } else if (level >= 1 && level <= 4) {
        // k raises some of the upper settings by one when katmaiCPU is set: level 4 then gives a
        // mesh of 5 and objects of 3, against 4 and 2 without it. At level 3 it changes fx alone,
        // from 2 to 3.
        const int k = profile.katmaiCPU ? 1 : 0;
        const bool mip = profile.mipmaps != 0, tri = profile.trilinear != 0, dual = profile.dualTexture != 0;
        b.graphicLevel = level;
        // Levels 3 and 4 leave the screen size, and level 4 the cockpit size, as the caller passed
        // them.
        if (level <= 2) b.width = 640, b.height = 480;
        if (level <= 3) b.cockpitWidth = 640, b.cockpitHeight = 480;
        const int i = level - 1;
        const int bitmap[4] = {0, 2, 4, 4}, mesh[4] = {0, 2, 4, 4 + k}, objects[4] = {0, 1, 2, 2 + k},
                  fx[4] = {0, 1, 2 + k, 2 + k}, cover[4] = {0, 1, 2, 3}, density[4] = {0, 1, 2, 2 + k},
                  cloud[4] = {0, 1, 2, 2 + k};
        b.terrainBitmapLod = bitmap[i], b.terrainMeshLod = mesh[i], b.objectsLod = objects[i], b.specialFxLod = fx[i];
        b.coverLod = cover[i], b.objectsDensity = density[i], b.cloudLod = cloud[i];
        b.objectIllumination = level >= 3;
        b.environmentIllumination = level == 4 && k == 1;
        b.terrainMultitexture = level >= 3 && dual;
        b.specularHighlight = level >= 2;
        b.bilinearFiltering = true;
        b.trilinearFiltering = level >= 3 && tri;
        b.shadows = level >= 2;
        b.externalStores = level >= 2;
        b.objectMipMap = level >= 3 && mip;
    }
    // A screen mode the display does not list falls back to the one every display has.
    DisplayMode modes[20];
    int n = 0;
    if (_machineOverride) {
        for (const DisplayMode& m : _modes)
            if (n < 20) modes[n++] = m;
    } else if (theCLTgenAPI) {
        n = std::clamp(theCLTgenAPI->getDisplayModes(modes), 0, 20);
    }
    bool listed = false;
    for (int i = 0; i < n; ++i)
        if (modes[i].width == b.width && modes[i].height == b.height && modes[i].bpp == b.depth) listed = true;
    if (!listed) b.width = 640, b.height = 480, b.depth = 16;
    // Judged after the fallback, so a screen reduced to 640x480 also brings a larger cockpit down.
    // On a capable machine a 640x480 cockpit is raised to 800x600 and a larger one stays;
    // otherwise a larger one is cut to 640x480. This runs for level -1 too, so stored and cached
    // sizes are adjusted as well.
    const bool capable =
        b.width >= 800 && b.height >= 600 && profile.rasterSpeed > 700 && profile.totalVideoMemory > 8000000;
    if (b.cockpitWidth <= 640 && b.cockpitHeight <= 480) {
        if (capable) b.cockpitWidth = 800, b.cockpitHeight = 600;
    } else if (!capable) {
        b.cockpitWidth = 640, b.cockpitHeight = 480;
    }
}

void PreferencesManager::getGameplayPreset(GameplayPrefs& b, int level) {
    if (level == -1) {
        if (_loaded) b = _gameplay;
        else readGameplayPrefs(Value, b);
        return;
    }
    if (level == 0) {
        readGameplayPrefs(DefaultValue, b);
        // Recurses with the preset number found among the defaults, and that preset's switches
        // replace the ones just read. Fields no preset sets, such as collisionDetection, keep the
        // stored default. A gameplayLevel of 0 uses the defaults unchanged.
        if (b.gameplayLevel != 0) getGameplayPreset(b, b.gameplayLevel);
        return;
    }
    if (level < 1 || level > 4) return;
    const int i = level - 1;
    // A list holds one entry for each of the levels 1 to 4 and is indexed by i, so all four have
    // to be present. For level 3, i is 2: noWind becomes false, easyLanding true and the enemy
    // level 1.
    auto on = [&](std::initializer_list<int> levels) { return levels.begin()[i] != 0; };
    b.gameplayLevel = level;
    b.noWind = b.noWeather = b.noBlackouts = b.noSpins = b.noStalls = on({1, 1, 0, 0});
    b.easyLanding = b.easyAiming = on({1, 1, 1, 0});
    b.easyTargeting = on({1, 1, 0, 0});
    b.invulnerable = b.noCrashes = b.noMalfunctions = b.unlimitedWeapon = b.unlimitedFuel = on({1, 0, 0, 0});
    b.fullWaypointName = b.missionRecording = b.displayObjectName = b.menuTooltips = on({1, 1, 1, 0});
    b.basicFlightModel = on({1, 1, 0, 0});
    setEnemyLevel(b, std::initializer_list<int>{0, 1, 1, 2}.begin()[i]);
    b.realisticHeadMovement = on({0, 0, 1, 1});
    b.waypointCompass = on({1, 1, 0, 0});
    b.cheatRadar = on({1, 0, 0, 0});
    b.autoWebUpdating = false;
}

bool PreferencesManager::getScoreAdjustments(ScoreAdjustments& out) const {
    // The same table serves whatever level is set. Entries are copied by position, so inserting a
    // value would shift those after it; a list shorter than kCount is filled up with 0, and a
    // longer one does not compile.
    static const float table[ScoreAdjustments::kCount] = {0,   0, 0,  -10, 0,   0,   0, 5, 0,  10,
                                                          -15, -200, -200, -10, -50, -25, 0, 0, -10, -20,
                                                          0,   20,  0,   5,   0,   -5,  0, 0, -15};
    std::copy(table, table + ScoreAdjustments::kCount, out.entries);
    return true;
}

// --- applying ----------------------------------------------------------------------------------

void PreferencesManager::applySoundPrefs(const SoundPrefs& p) {
    // Stored before the null check, so that save() has the settings even without a speech manager.
    // masterSound is stored but not passed on below.
    _sound = p;
    if (!theSpeechManager) return;
    theSpeechManager->setGroupVolume(4, p.backgroundMusic);
    theSpeechManager->setGroupVolume(1, p.engineVolume);
    theSpeechManager->setGroupVolume(2, p.specialFx);
    theSpeechManager->setGroupVolume(3, p.speechVolume);
    theSpeechManager->setMute(p.mute);
    theSpeechManager->setProcessingDisabled(p.disableProcessing);
}

void PreferencesManager::applyGraphicsPrefs(const GraphicsPrefs& p) {
    _graphics = p;
    RenderDetailSettings r;
    // These pairs mirror the ones in getGraphicsPreset() at level 0, where terrainBitmapLod comes
    // from terrainRangeLevel and objectsDensity from coverDetailLevel. Change both places
    // together, or a recommended value would come back as a different setting. Screen and cockpit
    // sizes are not sent from here; they stay in _graphics.
    r.terrainRangeLevel = p.terrainBitmapLod, r.terrainDetailLevel = p.terrainMeshLod;
    r.terrainBlend = p.terrainMultitexture, r.objectDetailLevel = p.objectsLod, r.coverDetailLevel = p.objectsDensity;
    r.effectsDetailLevel = p.specialFxLod, r.cloudDetailLevel = p.cloudLod, r.shadows = p.shadows;
    r.specular = p.specularHighlight, r.objectLights = p.objectIllumination, r.farMipmaps = p.objectMipMap;
    r.terrainLights = p.environmentIllumination, r.bilinearFilter = p.bilinearFiltering;
    r.trilinearFilter = p.trilinearFiltering;
    if (theCLTgenAPI) theCLTgenAPI->setDetailSettings(r);
    GameplayOptions::instance().setSmokeTrails(p.smokeTrails);
    if (theModelRegistry) theModelRegistry->setStoresVisible(p.externalStores);
}

void PreferencesManager::applyControlPrefs(const ControlPrefs& p) {
    _controls = p;
    if (PlayerInputDevice* input = playerInputDevice())
        input->setControlPreferences(p.useJoystick, p.useThrottle, p.useRudder, p.useForceFeedback, p.deadZone);
}

void PreferencesManager::applyGameplayPrefs(const GameplayPrefs& p) {
    if (theMissionLoader && !theMissionLoader->databasesOpened()) theMissionLoader->openDatabases();
    _gameplay = p;
    GameplayOptions& o = GameplayOptions::instance();
    o.setCollisionDetection(p.collisionDetection);
    o.setNoWind(p.noWind);
    o.setNoWeather(p.noWeather);
    o.setNoBlackouts(p.noBlackouts);
    o.setNoSpins(p.noSpins);
    o.setNoStalls(p.noStalls);
    o.setEasyLanding(p.easyLanding);
    o.setEasyAiming(p.easyAiming);
    o.setEasyTargeting(p.easyTargeting);
    o.setInvulnerable(p.invulnerable);
    o.setNoCrashes(p.noCrashes);
    o.setNoMalfunctions(p.noMalfunctions);
    o.setUnlimitedWeapon(p.unlimitedWeapon);
    o.setUnlimitedFuel(p.unlimitedFuel);
    o.setFullWaypointName(p.fullWaypointName);
    o.setMissionRecording(p.missionRecording);
    o.setBasicFlightModel(p.basicFlightModel);
    o.setDisplayObjectName(p.displayObjectName);
    o.setRealisticHeadMovement(p.realisticHeadMovement);
    o.setWaypointCompass(p.waypointCompass);
    o.setMenuTooltips(p.menuTooltips);
    o.setCheatRadar(p.cheatRadar);
    o.setAutoWebUpdating(p.autoWebUpdating);
    // Passes on the index of the flag that is set: false, true, false gives 1. With no flag set
    // the previous level remains.
    for (int i = 0; i < 3; ++i)
        if (p.enemyLevel[i]) o.setEnemyLevel(i);
}

// --- key mappings ------------------------------------------------------------------------------

void PreferencesManager::getKeyMappings(KeyMapping* out, int& count, int level) {
    // Level -1 selects the player's own mappings, and 0 to 5 the default key columns _defKey[0] to
    // _defKey[5]. Outside that range, or without a list, the call returns with count unchanged.
    if (level < -1 || level > 5 || !out) return;
    readKeyMappings(out, count, level);
}

void PreferencesManager::readKeyMappings(KeyMapping* out, int& count, int level) {
    // On entry count is the capacity, a negative one being taken as 0. It is zeroed at once, so
    // that the early return below reports an empty list.
    const int capacity = std::max(count, 0);
    count = 0;
    TablesManager* t = tables();
    if (!t || !openTables() || _user <= 0 || (level >= 0 && _defaults <= 0)) return;
    const int32_t source = level == -1 ? _user : _defaults;
    const int32_t actionColumn = level == -1 ? _userAction : _defAction;
    const int32_t keyColumn = level == -1 ? _userKey : _defKey[level];
    const int32_t* expr = level == -1 ? _userExpr : _defExpr;
    const int32_t records = t->recordCount(source);
    int skipped = 0;
    for (int32_t r = 0; r < records; ++r) {
        int32_t action = -1;
        t->getLong(source, actionColumn, r, action);
        // An id outside the action table, or more records than the list holds, would write out
        // of bounds: those records are left out.
        if (action < 0 || action >= GameOptionsRecord::kActionCount || count >= capacity) {
            ++skipped;
            continue;
        }
        if (level >= 0) {
            // A default mapping is listed only when the player's table has a record for the
            // action. saveKeyMappings() updates existing records and adds none, so a mapping for
            // another action could not be stored.
            const int32_t v = t->findRecordInt(_user, _userAction, action);
            const bool present = v >= 0 && t->recordCount(v) > 0;
            if (v >= 0) t->closeHandle(v);
            if (!present) continue;
        }
        KeyMapping& m = out[count++];
        m = KeyMapping{};
        m.actionId = action;
        t->getLong(source, keyColumn, r, m.keyboardEvent);
        // The defaults table is opened without a joystick column, so for levels 0 to 5 the event
        // comes from the built-in action table. The range check above makes the action id a valid
        // index there.
        if (level == -1) t->getLong(source, _userJoy, r, m.joystickEvent);
        else m.joystickEvent = GameOptionsRecord::defaultTable()[action].joystick;
        t->getString(source, expr[0], r, m.firstExpression);
        t->getString(source, expr[1], r, m.secondExpression);
        t->getString(source, expr[2], r, m.thirdExpression);
        if (_defaults > 0) {
            // The description column is read from the defaults table for the player's own mappings
            // too. Without a matching record the text keeps its initial value.
            const int32_t d = t->findRecordInt(_defaults, _defAction, action);
            if (d >= 0 && t->recordCount(d) > 0) t->getString(d, _defDescription, 0, m.description);
            if (d >= 0) t->closeHandle(d);
        }
    }
    if (skipped > 0)
        plat::log::warning("%d key-mapping records skipped (action ids must lie in 0..180, at most %d records)", skipped,
                           capacity);
}

void PreferencesManager::applyKeyMappings(const KeyMapping* list, int count) {
    count = std::clamp(count, 0, int(kMappingCapacity));
    // list may be _mappings itself, and std::copy() must not be given a destination that lies at
    // the start of its own source range.
    if (list != _mappings) std::copy(list, list + count, _mappings);
    _mappingCount = count;
    for (int i = 0; i < count; ++i) {
        const KeyMapping& m = _mappings[i];
        // Such an entry stays in _mappings but must not index the actions array.
        if (m.actionId < 0 || m.actionId >= GameOptionsRecord::kActionCount) continue;
        ActionRecord& a = theGameOptions().actions[m.actionId];
        a.keyboard = m.keyboardEvent;
        a.joystick = m.joystickEvent;
    }
}

void PreferencesManager::saveKeyMappings() {
    TablesManager* t = tables();
    if (!t || !openTables() || _user <= 0) return;
    for (int i = 0; i < _mappingCount; ++i) {
        const KeyMapping& m = _mappings[i];
        // The action id is the key, and record 0 of the match is updated; a mapping without a
        // record is passed over. save() writes the table out after this returns.
        const int32_t v = t->findRecordInt(_user, _userAction, m.actionId);
        if (v >= 0 && t->recordCount(v) > 0) {
            t->setLong(v, _userKey, 0, m.keyboardEvent);
            t->setLong(v, _userJoy, 0, m.joystickEvent);
            t->setString(v, _userExpr[0], 0, m.firstExpression);
            t->setString(v, _userExpr[1], 0, m.secondExpression);
            t->setString(v, _userExpr[2], 0, m.thirdExpression);
        }
        if (v >= 0) t->closeHandle(v);
    }
}

void PreferencesManager::executeAction(int actionId) {
    if (actionId < 0 || actionId >= GameOptionsRecord::kActionCount) return;
    const ActionRecord& a = theGameOptions().actions[actionId];
    // Packs two values into one number, pressLow in the lower 16 bits and pressHigh in the next
    // 16: 5 and 2 give 0x20005. The mask keeps a negative pressLow from spilling into the upper
    // half; -1 becomes 0xFFFF.
    const intptr_t l = intptr_t((uint32_t(a.pressLow) & 0xFFFF) | ((uint32_t(a.pressHigh) & 0xFFFF) << 16));
    sendActionPress(a.pressCode, l);
}
