#pragma once
// The all-out-war lobby (14): the host chooses theatre, weapons, time and reload, which every
// player sees mirrored on his own screen; each player picks an aircraft the theatre's mission
// offers, may ask for a recording, and flies. The players list shows who flies what.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "gamedb/ScenarioManager.h"
#include "shell/LobbyPlayerListBox.h"
#include "shell/LobbyServices.h"
#include "shell/PlayerItem.h"
#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class ScreenAOW : public ScreenBase {
public:
    static constexpr int kPlayersListId = 1501, kJetsListId = 1502, kRecordId = 1503, kFlyId = 1504;
    static constexpr int kMissiles = 1505, kGuns = 1506, kVietnam = 1507, kGulf = 1508, kGermany = 1509,
                         kCanyon = 1510, kSec0 = 1511, kSec10 = 1512, kSec20 = 1513, kSec60 = 1514, kCurLoad = 1515,
                         kReload = 1516;
    static constexpr int kFirstButton = kRecordId, kLastButton = kReload;
    // The order in which the option buttons are mirrored.
    static const std::array<int, 12> kRelayOrder;

    explicit ScreenAOW(ShellWnd& shell);
    ~ScreenAOW() override;

    bool activate() override;
    void update() override { refreshPlayers(); }
    bool onButton(int id, int code) override;
    bool onListSelect(int id, int code) override { return (void)id, (void)code, true; }
    bool isReturnTarget() override { return true; }

    void refreshJets();
    void refreshPlayers();

    SkinButton& button(int id) { return _buttons[size_t(id - kFirstButton)]; }
    SkinListBox& jetsList() { return _jetsList; }
    LobbyPlayerListBox& playersList() { return _playersList; }
    const PlayerItem& playerItem(int i) const { return _playerItems[size_t(i)]; }
    const std::vector<MissionListRow>& missions() const { return _missions; }
    int theatreIndex() const { return _theatreIndex; }
    int theatreCode() const { return _theatreCode; }

private:
    void fly();
    void sendShellButton(int id);
    void chooseTheatre(int index, int code);

    // Record, Fly and the twelve option buttons, by id from 1503.
    std::array<SkinButton, 14> _buttons;
    SkinItem _jetLook;
    SkinListBox _jetsList;
    PlayerItem _playerLook;
    LobbyPlayerListBox _playersList;

    std::vector<MissionListRow> _missions;
    int _theatreIndex = 0, _theatreCode = 11;
    std::vector<std::pair<std::string, std::string>> _choices;
    std::vector<SkinItem> _jetItems;
    std::vector<LobbyPlayerRow> _playerRows;
    std::vector<PlayerItem> _playerItems;
};
