#pragma once
// The quick mission editor shared by the players of a session (screen 15 in a session). The
// host composes the mission and every combo change of the host is repeated on the other
// players' screens; each player picks a team, Blue (Austin and Buick) or Red (Corvette and
// Dodge), with one of two play buttons, and two team lists show who is on which team. The
// host's team choice generates and registers the mission, turns the two teams' plane counts
// into the side limits and announces the mission's name.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "shell/GridLabelWnd.h"
#include "shell/QmeServices.h"
#include "shell/ScreenQme.h"

class ScreenQmeMultiplayer : public ScreenQme {
public:
    static constexpr int kBlueTeamList = 1752, kRedTeamList = 1753, kTeamSize = 8;
    static constexpr int kTooFewPlanes = 13;
    static constexpr int kComboCommand = 3, kScrollCommand = 4;
    // The order in which the synchronised combos enter the shell's registry.
    static const std::array<int, 27> kRelayOrder;

    explicit ScreenQmeMultiplayer(ShellWnd& shell);
    ~ScreenQmeMultiplayer() override;

    bool activate() override;
    void update() override;
    bool onButton(int id, int code) override;
    bool onComboSelect(int id, int code, int value) override;
    bool onNotify1337(int id, int low, int high) override;

    void createTeamControls();
    void refreshTeams();

    SkinButton& playEnemyButton() { return _playEnemyButton; }
    GridLabelWnd& blueTeamList() { return _blueTeamList; }
    GridLabelWnd& redTeamList() { return _redTeamList; }
    // The names the lists show.
    std::vector<std::string> blueNames() const { return {_blueShown.begin(), _blueShown.begin() + std::max(0, _blueShownCount)}; }
    std::vector<std::string> redNames() const { return {_redShown.begin(), _redShown.begin() + std::max(0, _redShownCount)}; }

private:
    bool playAllowed(int planes, int count, int limit, bool host);
    void chooseTeam(bool red);

    SkinButton _playEnemyButton;
    GridLabelWnd _blueTeamList, _redTeamList;
    std::vector<QmeSessionPlayer> _players;
    using Names = std::array<std::string, kTeamSize>;
    Names _blueNames, _redNames, _blueShown, _redShown;
    int _blueShownCount = -1, _redShownCount = -1;
    bool _registered = false;
};
