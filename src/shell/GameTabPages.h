#pragma once
// The four tab pages of the gameplay page (GameSkilsWnd flight aids, GameEnemyWnd enemy level,
// GameCheatsWnd cheats, GameOthersWnd other options): one check box or radio per gameplay
// switch, shown from the owner's record and written into the owner's preview at each click.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gamedb/PreferencesManager.h"
#include "shell/PrefPageWnd.h"
#include "ui/ButtonStyle.h"
#include "ui/SkinButton.h"

class GameplayWnd;

class GameTabPage : public PrefPageWnd {
public:
    // What a control shows: a switch of the record, one of the three enemy levels, the speech
    // switch of the owner, or nothing the record keeps.
    enum class Kind { Flag, Enemy, Speech, None };
    struct Control {
        const char* section;
        int id;
        Kind kind;
        bool GameplayPrefs::*flag;  // Kind::Flag
        int enemy;                  // Kind::Enemy: 0 rookie, 1 normal, 2 expert
        bool locked;                // always disabled
    };

    GameTabPage(GameplayWnd& owner, const char* section, int windowId, std::vector<Control> controls);
    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    void commit() override;
    void restoreDefaults() override { refresh(); }
    void refresh() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    // The button of a control id; null for another id.
    SkinButton* button(int id);
    const std::vector<Control>& controls() const { return _controls; }
    // A click on a control as the button reports it (8 checked, 9 cleared).
    void onButton(int id, int code);

protected:
    // What commit writes for a control's state.
    virtual void store(GameplayPrefs& prefs, const Control& c, bool checked);

    GameplayWnd& _gameplay;
    std::vector<Control> _controls;
    std::vector<std::unique_ptr<ButtonStyle>> _styles;
    std::vector<std::unique_ptr<SkinButton>> _buttons;
};

class GameSkilsWnd : public GameTabPage {
public:
    static constexpr int kWindowId = 1051;
    explicit GameSkilsWnd(GameplayWnd& owner);
};

class GameEnemyWnd : public GameTabPage {
public:
    static constexpr int kWindowId = 1052;
    explicit GameEnemyWnd(GameplayWnd& owner);
    void commit() override;
    void refresh() override;
};

class GameCheatsWnd : public GameTabPage {
public:
    static constexpr int kWindowId = 1053;
    explicit GameCheatsWnd(GameplayWnd& owner);
};

class GameOthersWnd : public GameTabPage {
public:
    static constexpr int kWindowId = 1054, kEnableSpeech = 1058, kWeb = 1077;
    explicit GameOthersWnd(GameplayWnd& owner);
    // The speech switch only into the owner's state: the dialog's Yes applies it.
    void commit() override;
};
