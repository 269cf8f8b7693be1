#pragma once
// Moves the player into another flight during the mission, by callsign.
#include <string>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;
class FormationsManager;

class PlayerSwitcher {
public:
    explicit PlayerSwitcher(FormationsManager* manager);

    // Game event 161: kinds 1 to 4 name "Austin", "Buick", "Corvette", "Dodge"; only while
    // the player's entity is player-controlled.
    void handleSwitchCommand(int kind);
    // The callsign name of a switch kind, or null for a kind outside 1..4.
    static const char* switchName(int kind);

    CEntity* target() const;
    // The icon files the switch shows, read through the mission table handles: the
    // "Parachuter" base object's side icons and the sides' explosion icons.
    void loadIcons();
    const std::vector<std::string>& icons() const { return _icons; }

private:
    // The first living, controlled slot of the formation, or -1.
    int selectTarget(int number);
    bool switchToEntity();
    void show(const char* text) const;

    FormationsManager* _manager;
    EntityId _target;
    std::vector<std::string> _icons;
};
