#pragma once
// The special missions of a session (13): the host picks a two-sided mission in the list, then
// every player joins Blue or Red with a Play button; two team lists show who is on which side.
#include <string>
#include <vector>

#include "shell/ScreenMissionList.h"
#include "ui/SkinButton.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

struct LobbyPlayerRow;

class ScreenSpecial : public ScreenMissionList {
public:
    static constexpr int kBlueListId = 1327, kEnemyListId = 1326, kPlayEnemyId = 1308, kPlayBlueId = 1309;

    explicit ScreenSpecial(ShellWnd& shell);
    ~ScreenSpecial() override;

    void update() override;
    bool onButton(int id, int code) override;
    bool isReturnTarget() override { return true; }

    SkinButton& playEnemyButton() { return _playEnemy; }
    SkinButton& playBlueButton() { return _playBlue; }
    SkinListBox& blueTeamList() { return _blueList; }
    SkinListBox& enemyTeamList() { return _enemyList; }
    // How often each team list was rebuilt (side 1 Blue, 2 the enemy).
    int teamRebuilds(int side) const { return side == 1 ? _blueRebuilds : _enemyRebuilds; }

private:
    struct Team {
        SkinItem look;
        SkinListBox* list = nullptr;
        std::vector<SkinItem> items;
        int side = 0;
    };
    bool playAllowed(int count, int limit) const;
    void refreshTeam(Team& team, const std::vector<LobbyPlayerRow>& rows, int filled, int& rebuilds);
    void play(const char* side);

    SkinListBox _blueList, _enemyList;
    SkinButton _playEnemy, _playBlue;
    Team _blue, _enemy;
    std::vector<LobbyPlayerRow> _rows;
    int _blueRebuilds = 0, _enemyRebuilds = 0;
};
