// MissionLoader: the player's side and aircraft, the mission weather, revival and the start.
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MStatus/AutoRevival.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SoundUnit/SpeechRecognizer.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/MissionStartMessage.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/AngleDegrees.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "SimUnit/MultiplayerSession.h"
#include "radio/TowersManager.h"
#include "tables/TablesManager.h"

namespace {
// Gameplay option 11 set: the player's preferences keep the mission's weather off.
constexpr int kOptionNoMissionWeather = 11;
// Replaces a CloudsHeight of 0 in the mission row.
constexpr int kDefaultCloudsHeight = 6500;
}  // namespace

// Load step 15, run after the entities exist. It settles who the player is, then applies the
// weather from the mission row, and finally sets the revival rules.
void MissionLoader::readMissionSide() {
    if (!isMultiplayerSession()) {
        // Finds the row for the side that was passed to the first loadMission call.
        const int32_t view = _tables ? _tables->findRecordStringInTable("MissionSide", "Side", _loadArgument) : -1;
        MissionTableReader sides(_tables.get(), view, "MissionSide");
        if (sides.count() > 0) {
            const std::string name = sides.text(0, "AircraftToStart");
            CEntity* aircraft = EntityRegistry::findByName(name.c_str());
            // Only an entity with a cockpit can become the player's. If the name finds none, the
            // player chosen earlier in the load stays.
            if (aircraft && aircraft->cockpit()) {
                playerEntity = aircraft;
                playerEntityId = aircraft->descriptor() ? aircraft->descriptor()->id : nullEntityId;
                playerCockpit = aircraft->cockpit();
            }
        }
        if (view >= 0) _tables->closeHandle(view);
    } else {
        // Each player's aircraft is his seat's; the last controllable aircraft the entity rows
        // named must not decide whose side the flights are on.
        playerEntity = nullptr;
        playerEntityId = nullEntityId;
        playerCockpit = nullptr;
    }

    MissionTableReader mission(_tables.get(), "Mission");
    if (mission.count() > 0 && GameplayOptions::instance().getFlag(kOptionNoMissionWeather) == 0) {
        const int32_t cloudsType = lookupEnumValue(_keywordDictionary, mission.text(0, "CloudsType"));
        int32_t cloudsHeight = mission.integer(0, "CloudsHeight");
        // A stored height of 0 counts as not given and becomes 6500; any other value is used as it
        // stands.
        if (cloudsHeight == 0) cloudsHeight = kDefaultCloudsHeight;
        // The table holds a percentage and the effects get a fraction: 40 becomes 0.4.
        const float rainLevel = float(mission.integer(0, "RainLevel")) / 100.0f;
        const float windDegrees = mission.real(0, "WindDirection");
        const int32_t windSpeed = mission.integer(0, "WindSpeed");
        // One bad wind direction holds back clouds, rain and wind together, so the mission never
        // gets half of its weather.
        if (!std::isfinite(windDegrees)) {
            missionLog("mission WindDirection is not a number; the mission weather is not applied");
        } else {
            const float windDirection = AngleDegrees(windDegrees).toRadians().value();
            if (theSimEffectManager) {
                theSimEffectManager->setClouds(cloudsType, float(cloudsHeight));
                theSimEffectManager->setRain(rainLevel);
                theSimEffectManager->setWind(windDirection, float(windSpeed));
            }
            // The towers take speed first and direction second, the reverse of the effect manager,
            // and the speed stays an integer.
            if (theTowersManager) theTowersManager->setWind(windSpeed, windDirection);
        }
    }
    // The key mappings are known now: the voice menus follow them.
    if (theSpeechRecognizer) theSpeechRecognizer->buildMenus();
    if (isAllOutWarGame()) _scenarioManager.readAllOutWarExt();

    // Cleared first so that a mission without a UserMissionExt row does not inherit automatic
    // revival from the one before.
    setAutoRevival(0);
    MissionTableReader ext(_tables.get(), "UserMissionExt");
    if (ext.count() > 0) {
        const float delay = ext.real(0, "RevivalDelay");
        const int32_t count = ext.integer(0, "revivalCount");
        // Any count above 0 switches automatic revival on; 0 or less leaves it off, though the
        // count is stored either way.
        setAutoRevival(count > 0 ? 1 : 0);
        setRevivalCount(count);
        // A delay that is not a finite number becomes 0.
        setRevivalDelay(std::isfinite(delay) ? delay : 0.0f);
    }
}

// Turns a load in progress into a loaded mission. From here on unloadMission also settles the
// mission's resources, which it skips for a partial load.
void MissionLoader::markMissionStarted() {
    _missionLoaded = true;
    _loadInProgress = false;
    missionUnloaded = false;
    if (theCLTgenAPI) theCLTgenAPI->clearEvents();
    if (_messageLog) _messageLog->post(new MissionStartMessage);
}
