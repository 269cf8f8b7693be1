#pragma once
// The aircraft the player flies: the one selected for a switch, the hand-over of control, the
// camera on the new aircraft, the start of a stopped simulation, and in multiplayer the
// requests to the game manager instead. Also the aircraft and object lists of the map and
// loadout screens, with the texts of the tables kept per entity until the next switch.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "CEntity/EntityId.h"

class CEntity;
class FormationsManager;

// One line of the map screens' lists.
struct AircraftInfo {
    std::string text2;
    std::string text1;
    int packedId = 0;
    std::string playerName;
    int sideClass = 0;
    std::string callsignName;
    int slot = 0;
    int control = 0;
    std::string missionTask;
    std::string filterCategory;
    std::string iconName;
    int heading = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float speed = 0.0f;
    int engineLevel = 0;
    int threatRange = 0;
};

class PlayerSwitcher {
public:
    static constexpr int kMaxListedFormations = 10;

    explicit PlayerSwitcher(FormationsManager* manager);

    // --- Switching --------------------------------------------------------------------------
    // The selected aircraft's formation name and reported slot; without a selection, the
    // player's own aircraft (remembered as self-selected). False when there is none alive and
    // controlled, or it has no formation.
    bool queryTarget(std::string& formationName, int& reportedSlot);
    bool isOwnAircraftSelectable() const;
    // The first living slot of a switchable formation becomes the target (in multiplayer only
    // one the game manager asks the host for); its index, or -1.
    int selectTarget(int formationNumber, int request);
    // Hands the player the target (or, with none, the own aircraft); false when it is not alive
    // and controlled, or in multiplayer before the player has joined.
    bool switchToEntity();
    // The outside camera on an entity; false when there is no such entity.
    bool viewEntity(uint32_t packedId);
    void restartRecording();
    // Game event 161: kinds 1 to 4 name "Austin", "Buick", "Corvette", "Dodge"; only while
    // the player's entity is player-controlled.
    void handleSwitchCommand(int kind);
    // The callsign name of a switch kind, or null for a kind outside 1..4.
    static const char* switchName(int kind);

    CEntity* target() const;
    bool selfSelected() const { return _selfSelected != 0; }
    // The "Parachuter" base object's Blue, Green and Red icons and the sides' explosion icons
    // (Blue, none for Green, Red), read through the tables of the mission.
    void loadIcons();
    const std::array<std::string, 3>& parachuterIcons() const { return _parachuterIcons; }
    const std::array<std::string, 3>& explosionIcons() const { return _explosionIcons; }

    // --- Lists of the map screens -------------------------------------------------------------
    // One record; true when it got an icon. False, filling nothing, without entity or record.
    bool fillInfo(CEntity* entity, AircraftInfo* record);
    // The living aircraft of the first ten switchable formations, at most count of them written
    // (count in: the array's size; out: how many were written); with null records only counts.
    void listSwitchableAircraft(AircraftInfo* records, int& count);
    bool getMemberInfo(AircraftInfo* record, int formationNumber, int slot);
    // Every present entity of the mission, at most count of them written; count receives the
    // number listed. With records: true when they all fitted.
    bool listMapObjects(AircraftInfo* records, int& count);
    // 2 the player's own (or, in multiplayer, the local player's), 1 another player's, 0 none.
    int controlRelation(const CEntity* entity) const;
    // A radar SAM site's threat ring in metres by its type code; 0 for everything else.
    static int threatRangeOf(const CEntity* entity);
    // The compass sector 0..7 of a heading in degrees (0 north, 2 east, 4 south, 6 west).
    static int headingSector(float degrees);
    size_t cachedEntities() const { return _infoCache.size(); }

private:
    void show(const char* text) const;
    struct CachedTexts {
        std::string missionTask, iconName, filterCategory;
    };
    const CachedTexts& textsOf(CEntity* entity);

    EntityId _target = nullEntityId;
    FormationsManager* _manager;
    std::array<std::string, 3> _parachuterIcons;
    std::array<std::string, 3> _explosionIcons;
    std::map<uint32_t, CachedTexts> _infoCache;
    uint8_t _selfSelected = 0;
};
