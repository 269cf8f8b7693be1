#pragma once
// The gameplay page of the preferences: a difficulty level by five radios, or each gameplay
// aid by hand on four tab pages, with the score percentage the chosen aids are worth drawn live
// into the page's background.
#include <array>
#include <memory>
#include <string>

#include "gamedb/PreferencesManager.h"
#include "shell/GameTabPages.h"
#include "shell/LevelPrefPageWnd.h"
#include "ui/ButtonStyle.h"
#include "ui/PropertyTabStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinPropertyTab.h"

class GameplayWnd : public LevelPrefPageWnd<GameTabPage> {
public:
    static constexpr int kWindowId = 1008, kTabsId = 1056;
    static constexpr int kRadioCheat = 1010, kRadioEasy = 1033, kRadioNormal = 1034, kRadioRealistic = 1035,
                         kRadioCustom = 1036;
    static constexpr size_t kMaxScoreText = 19;

    GameplayWnd();
    ~GameplayWnd() override;

    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    void commit() override;
    void restoreDefaults() override;
    bool isChanged() const override;
    void takeSnapshot() override;
    // The record to the store; then the speech switch, written and applied only now.
    void handBack() override;
    void checkLevelRadio();
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    // The score of a record with a table: 100 plus the entries whose condition holds.
    static double scoreOf(const GameplayPrefs& p, const float* adjustments);
    // The score drawn again from the preview.
    void updateScore();
    int shownScore() const { return int(_score); }
    const std::string& scoreText() const { return _scoreLine; }
    // The six switches the page never hands back set.
    static void clearForced(GameplayPrefs& p);

    void onTab(int tab, int code);
    void onButton(int id, int code);

    GameplayPrefs& prefs() { return _prefs; }
    GameplayPrefs& preview() { return _preview; }
    bool& speechRecognition() { return _speechRecognition; }
    const plat::ui::Rect& scoreRect() const { return _scoreRect; }
    const plat::ui::Rect& scoreRectInTabs() const { return _scoreRectInTabs; }
    const plat::ui::Rect& tabRect() const { return _tabRect; }
    GameTabPage* currentTab() const { return _currentTab; }
    SkinPropertyTab& tabs() { return _tabs; }
    const plat::gfx2d::BitmapPtr& scorePicture() const { return _scorePicture; }

private:
    int32_t& levelField() override { return _prefs.gameplayLevel; }
    static int levelOfRadio(int id);
    void applyLevel(int level);
    void drawScore();
    void paint() override;

    GameplayPrefs _prefs, _snapshot, _preview;
    bool _speechRecognition = false, _speechSnapshot = false;
    double _score = 100.0;
    ScoreAdjustments _adjustments;
    plat::ui::Rect _scoreRect, _scoreRectInTabs, _tabRect;
    plat::gfx2d::BitmapPtr _scorePicture;
    std::string _iniFile;
    std::array<ButtonStyle, 5> _radioStyles;
    PropertyTabStyle _tabStyle;
    SkinPropertyTab _tabs;
    GameTabPage* _currentTab = nullptr;
    std::string _noScoringText, _scoringText, _scoreLine;
};
