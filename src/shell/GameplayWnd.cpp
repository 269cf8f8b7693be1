/*
 * Manages the gameplay settings page: five level radios, four tabs of single switches and a score
 * line computed from them. Two copies of the settings are kept, one that commit writes and a
 * preview that follows the clicks and feeds the score, and choosing a preset level refills both. A
 * snapshot taken at load is what later changes are measured against. Load must come before create,
 * as it supplies the settings, styles and rectangles that the window needs. Nothing reaches the
 * shell services until the settings are handed back.
 */
#include "shell/GameplayWnd.h"

#include <cstdio>

#include "platform/ini.h"
#include "platform/video/gfx2d.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
// Kept in level order, as levelOfRadio turns index i into level i + 1. The section names below
// follow the same order.
constexpr int kRadioIds[5] = {GameplayWnd::kRadioCheat, GameplayWnd::kRadioEasy, GameplayWnd::kRadioNormal,
                              GameplayWnd::kRadioRealistic, GameplayWnd::kRadioCustom};
constexpr const char* kRadioSections[5] = {"RadioCheat", "RadioEasy", "RadioNormal", "RadioRealistic",
                                           "RadioCustomGame"};

// The switches that count towards the score: the adjustment entry and whether it counts while
// the switch is set (else while it is clear). The enemy levels are entries 19 to 21.
struct ScoreTerm {
    bool GameplayPrefs::*flag;
    int entry;
    bool whenSet;
};
// The entry numbers index the score adjustments and skip some values, so a new term needs its own
// number, not the next place in this table.
constexpr ScoreTerm kTerms[] = {
    {&GameplayPrefs::noWind, 1, true},           {&GameplayPrefs::noWeather, 2, true},
    {&GameplayPrefs::noBlackouts, 3, true},      {&GameplayPrefs::noSpins, 4, true},
    {&GameplayPrefs::noStalls, 5, true},         {&GameplayPrefs::easyLanding, 7, false},
    {&GameplayPrefs::easyAiming, 9, false},      {&GameplayPrefs::easyTargeting, 10, true},
    {&GameplayPrefs::invulnerable, 11, true},    {&GameplayPrefs::noCrashes, 12, true},
    {&GameplayPrefs::noMalfunctions, 13, true},  {&GameplayPrefs::unlimitedWeapon, 14, true},
    {&GameplayPrefs::unlimitedFuel, 15, true},   {&GameplayPrefs::fullWaypointName, 16, true},
    {&GameplayPrefs::missionRecording, 17, true}, {&GameplayPrefs::basicFlightModel, 18, true},
    {&GameplayPrefs::displayObjectName, 23, false}, {&GameplayPrefs::realisticHeadMovement, 25, false},
    {&GameplayPrefs::waypointCompass, 26, true}, {&GameplayPrefs::menuTooltips, 27, true},
    {&GameplayPrefs::cheatRadar, 28, true},
};
constexpr int kEnemyEntry = 19;

// The switches compared for a change (every one but collision detection).
constexpr bool GameplayPrefs::*kCompared[] = {
    &GameplayPrefs::noWind,          &GameplayPrefs::noWeather,        &GameplayPrefs::noBlackouts,
    &GameplayPrefs::noSpins,         &GameplayPrefs::noStalls,         &GameplayPrefs::easyLanding,
    &GameplayPrefs::easyAiming,      &GameplayPrefs::easyTargeting,    &GameplayPrefs::invulnerable,
    &GameplayPrefs::noCrashes,       &GameplayPrefs::noMalfunctions,   &GameplayPrefs::unlimitedWeapon,
    &GameplayPrefs::unlimitedFuel,   &GameplayPrefs::fullWaypointName, &GameplayPrefs::missionRecording,
    &GameplayPrefs::basicFlightModel, &GameplayPrefs::displayObjectName, &GameplayPrefs::realisticHeadMovement,
    &GameplayPrefs::waypointCompass, &GameplayPrefs::menuTooltips,     &GameplayPrefs::cheatRadar,
    &GameplayPrefs::autoWebUpdating,
};

std::string stringsFile() { return shellServices().dataRoot() + "/DAT/strings.ini"; }
}  // namespace

GameplayWnd::GameplayWnd() : LevelPrefPageWnd("GameplayWnd", kWindowId) {
    const std::string settings = shellServices().menuSettingsFile();
    // Speech recognition lives in the menu settings file and not in the gameplay record, so it has
    // a value and a snapshot of its own.
    _speechRecognition = plat::ini::getInt("Sound", "SpeechRecognition", 0, settings.c_str()) != 0;
    _speechSnapshot = _speechRecognition;
    _tabPages[0] = std::make_unique<GameSkilsWnd>(*this);
    _tabPages[1] = std::make_unique<GameEnemyWnd>(*this);
    _tabPages[2] = std::make_unique<GameCheatsWnd>(*this);
    _tabPages[3] = std::make_unique<GameOthersWnd>(*this);
}

// Called here while the tab pages, radios and tabs still exist, since members are gone by the time
// a base class destructor runs.
GameplayWnd::~GameplayWnd() { destroy(); }

// Run on both copies after a preset is fetched, so no preset can switch these six on.
void GameplayWnd::clearForced(GameplayPrefs& p) {
    p.invulnerable = p.noCrashes = p.noMalfunctions = p.unlimitedWeapon = p.unlimitedFuel = false;
    p.menuTooltips = false;
}

// Starts from 100 and adds one entry per matching term. If entry 1 were -5 and entry 20 were -10,
// with noWind set, the normal enemy level and all other matching entries 0, the score would be 100
// - 5 - 10 = 85. A term with whenSet false, such as easyLanding, adds its entry while the switch
// is off.
double GameplayWnd::scoreOf(const GameplayPrefs& p, const float* a) {
    double score = 100.0;
    for (const ScoreTerm& t : kTerms)
        if ((p.*t.flag) == t.whenSet) score += double(a[t.entry]);
    for (int i = 0; i < 3; ++i)
        if (p.enemyLevel[i]) score += double(a[kEnemyEntry + i]);
    return score;
}

bool GameplayWnd::load(AppWindow* owner, const std::string& iniFile) {
    PrefPageWnd::load(owner, iniFile);
    ShellServices& s = shellServices();
    s.getGameplayPreset(_prefs, -1);
    _preview = _prefs;
    clearForced(_prefs);
    clearForced(_preview);
    // Taken after the forced switches are cleared, so that the clearing itself does not show up as
    // a change.
    takeSnapshot();
    s.getScoreAdjustments(_adjustments);
    _score = scoreOf(_preview, _adjustments.entries);
    _iniFile = iniFile;
    const std::string root = s.dataRoot();
    for (size_t i = 0; i < 5; ++i) _radioStyles[i].load(BitmapCache::shared(), root, iniFile, kRadioSections[i]);
    _tabStyle.load(BitmapCache::shared(), root, iniFile, "GamePropertyTab");
    for (auto& t : _tabPages) t->load(this, iniFile);
    // The tab pages' rectangle is read from the section MultiGameWnd, while the two score
    // rectangles come from this page's own section.
    readIniRect(_tabRect, iniFile, "MultiGameWnd", "rect");
    readIniRect(_scoreRect, iniFile, _section, "ScoreRect");
    readIniRect(_scoreRectInTabs, iniFile, _section, "ScoreRectInTabs");
    _noScoringText = skin::readValue(stringsFile(), "wndPrefGameplay", "noScoring", kMaxScoreText + 1);
    _scoringText = skin::readValue(stringsFile(), "wndPrefGameplay", "scoring", kMaxScoreText + 1);
    return true;
}

bool GameplayWnd::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    for (size_t i = 0; i < 5; ++i) _radios[i].createWithStyle(window(), kRadioIds[i], &_radioStyles[i]);
    _tabs.createWithStyle(window(), kTabsId, &_tabStyle);
    // The first time, the page opens on tab 0 and checks the radio of the stored level. Later it
    // only builds the tab that was current again, leaving the level as it is.
    if (_pristine) {
        _pristine = false;
        _tabs.setCurTab(0, false);
        onTab(0, 0);
        checkLevelRadio();
    } else {
        onTab(_tabs.getCurTab(), 0);
    }
    updateScore();
    return true;
}

bool GameplayWnd::destroy() {
    // The pointer is kept after the window is gone; the page object itself belongs to the tab page
    // list.
    if (_currentTab) _currentTab->destroy();
    for (SkinButton& r : _radios) r.destroy();
    _tabs.destroy();
    return PrefPageWnd::destroy();
}

void GameplayWnd::commit() {
    if (_pristine) return;
    // Tabs the user never opened are still pristine and are passed over, so their switches keep
    // the values already in the record.
    for (auto& t : _tabPages)
        if (!t->isPristine()) t->commit();
}

void GameplayWnd::restoreDefaults() {
    ShellServices& s = shellServices();
    s.getGameplayPreset(_prefs, 0);
    s.getGameplayPreset(_preview, 0);
    _speechRecognition = false;
    clearForced(_prefs);
    clearForced(_preview);
    setPristine(true);
    // Only a tab with a window has buttons to refill now. It is marked as filled at once, because
    // a pristine tab writes nothing at commit.
    if (_currentTab && _currentTab->window()) {
        _currentTab->refresh();
        _currentTab->setPristine(false);
    }
    checkLevelRadio();
    updateScore();
}

bool GameplayWnd::isChanged() const {
    if (_pristine) return false;
    // The level number counts as well, so choosing the custom radio is a change even when no
    // switch differs.
    if (_prefs.gameplayLevel != _snapshot.gameplayLevel || _speechRecognition != _speechSnapshot) return true;
    for (auto f : kCompared)
        if (_prefs.*f != _snapshot.*f) return true;
    for (int i = 0; i < 3; ++i)
        if (_prefs.enemyLevel[i] != _snapshot.enemyLevel[i]) return true;
    return false;
}

void GameplayWnd::takeSnapshot() {
    _snapshot = _prefs;
    _speechSnapshot = _speechRecognition;
}

void GameplayWnd::handBack() {
    ShellServices& s = shellServices();
    s.setGameplayPrefs(_prefs);
    // The gameplay record is handed over each time, but the settings file and the recognizer are
    // touched only when the speech switch differs from its snapshot.
    if (_speechRecognition == _speechSnapshot) return;
    const std::string settings = s.menuSettingsFile();
    plat::ini::writeString("Sound", "SpeechRecognition", _speechRecognition ? "1" : "0", settings.c_str());
    // Asks first whether a recognizer exists, so none is created twice or deleted when there is
    // none.
    if (_speechRecognition && !s.hasSpeechRecognizer()) s.createSpeechRecognizer();
    else if (!_speechRecognition && s.hasSpeechRecognizer()) s.deleteSpeechRecognizer();
    // The new state becomes the reference, so a second call does not write the setting again.
    _speechSnapshot = _speechRecognition;
}

void GameplayWnd::checkLevelRadio() {
    const int level = _prefs.gameplayLevel;
    // Levels 1 to 4 map to radios 0 to 3, so level 3 checks RadioNormal. Any other number is shown
    // as custom.
    if (level >= 1 && level <= 4) {
        _radios[size_t(level - 1)].setCheck(1, true);
    } else {
        _radios[4].setCheck(1, true);
        _custom = true;
    }
}

// The custom radio is at index 4 and gives 5. An id that is no radio gives 0, which onButton takes
// as nothing to do.
int GameplayWnd::levelOfRadio(int id) {
    for (int i = 0; i < 5; ++i)
        if (kRadioIds[i] == id) return i + 1;
    return 0;
}

// Both copies are refilled from the same preset, so the score, which reads the preview, matches
// what the tabs show from the record.
void GameplayWnd::applyLevel(int level) {
    ShellServices& s = shellServices();
    s.getGameplayPreset(_prefs, level);
    s.getGameplayPreset(_preview, level);
    clearForced(_prefs);
    clearForced(_preview);
    updateScore();
    setPristine(true);
    // A preset is no longer custom; the next change by hand on a tab marks it so again.
    _custom = false;
    if (_currentTab && _currentTab->window()) {
        _currentTab->refresh();
        _currentTab->setPristine(false);
        prefpage::repaintAndFocus(window(), _currentTab->window());
    }
}

void GameplayWnd::onButton(int id, int code) {
    // The notice from the radio that loses its check is ignored, otherwise its level would be
    // applied as well.
    if (code != skin::kChecked) return;
    const int level = levelOfRadio(id);
    if (level == 0) return;
    // Custom keeps the current switches and changes only the level number, so there is nothing to
    // refill and the score stands.
    if (level == kCustomLevel) {
        _custom = true;
        _prefs.gameplayLevel = kCustomLevel;
        return;
    }
    applyLevel(level);
}

void GameplayWnd::onTab(int tab, int code) {
    // Only one tab page has a window at a time, so the old one goes before the next is made.
    if (_currentTab) _currentTab->destroy();
    // With another code or a tab outside 0 to 3 the current page stays chosen and is simply built
    // again.
    if (code == 0 && tab >= 0 && tab < 4) _currentTab = _tabPages[size_t(tab)].get();
    if (!_currentTab) return;
    _currentTab->create(this, _tabRect, _iniFile);
    prefpage::repaintAndFocus(window(), _currentTab->window());
}

void GameplayWnd::updateScore() {
    _score = scoreOf(_preview, _adjustments.entries);
    // The fraction is cut off, so 87.9 shows as 87% and 0.6 becomes 0, which shows the no-scoring
    // text like a negative score does.
    const int n = int(_score);
    if (n > 0) {
        char line[64];
        std::snprintf(line, sizeof line, "%d%% %s", n, _scoringText.c_str());
        _scoreLine = line;
    } else {
        _scoreLine = _noScoringText;
    }
    drawScore();
}

void GameplayWnd::drawScore() {
    // Dropped first, so that without a usable background paint falls back to the plain page and
    // not to an old score.
    _scorePicture.reset();
    const int w = _background.width(), h = _background.height();
    if (!_background || w <= 0 || h <= 0) return;
    auto dc = g2::createMemoryDC(w, h);
    // Each score is drawn on a fresh copy of the background, so the text before it leaves no
    // traces.
    drawSlice(*dc, _background, 0, 0, w, h);
    dc->setBkMode(g2::TRANSPARENT);
    dc->setTextColour(0xFFFFFF);
    dc->selectFont(ShellWnd::getFont(9));
    ui::Rect r = _scoreRect;
    dc->drawText(_scoreLine, r, g2::DT_SINGLELINE | g2::DT_CENTER | g2::DT_VCENTER | g2::DT_NOPREFIX);
    _scorePicture = dc->selectedBitmap();
    if (window()) paint();
}

void GameplayWnd::paint() {
    // There is no score picture until drawScore has succeeded, and the base page paints until
    // then.
    if (!_scorePicture) return PrefPageWnd::paint();
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    dc->drawBitmap(0, 0, _background.width(), _background.height(), *_scorePicture, 0, 0);
    ui::gdiChanged();
}

intptr_t GameplayWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const uintptr_t wp = uintptr_t(wParam);
    switch (message) {
    // The high word is the tab and the low word the code: 0x20000 selects tab 2 with code 0.
    case int(skin::kTabNotify): onTab(int(wp >> 16), int(wp & 0xFFFF)); return 0;
    case int(skin::kButtonNotify): onButton(lParam ? ui::getId(ui::Handle(lParam)) : 0, int(wp & 0xFFFF)); return 0;
    default: return PrefPageWnd::onMessage(message, wParam, lParam);
    }
}
