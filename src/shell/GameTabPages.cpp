/*
 * Runs pages of check boxes and radios that edit the gameplay settings of an owner page. Each page
 * is described by a table of controls, and the shared base class builds, fills and reads the
 * buttons from it. Settings travel by two routes: a click changes the owner's preview and its
 * score at once, while the record itself is written only at commit. The pristine flag marks a page
 * not yet filled from the record, and it keeps a refill from counting as a user's change.
 */
#include "shell/GameTabPages.h"

#include "shell/GameplayWnd.h"
#include "shell/ShellServices.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

namespace {
using K = GameTabPage::Kind;
GameTabPage::Control flag(const char* section, int id, bool GameplayPrefs::*f, bool locked = false) {
    return {section, id, K::Flag, f, 0, locked};
}
GameTabPage::Control enemy(const char* section, int id, int level) { return {section, id, K::Enemy, nullptr, level, false}; }
}  // namespace

GameTabPage::GameTabPage(GameplayWnd& owner, const char* section, int windowId, std::vector<Control> controls)
    : PrefPageWnd(section, windowId), _gameplay(owner), _controls(std::move(controls)) {
    for (size_t i = 0; i < _controls.size(); ++i) {
        // Styles and buttons run parallel to the control table, so one index serves all three. The
        // styles sit behind pointers because the buttons are handed their addresses.
        _styles.push_back(std::make_unique<ButtonStyle>());
        _buttons.push_back(std::make_unique<SkinButton>());
    }
}

bool GameTabPage::load(AppWindow* owner, const std::string& iniFile) {
    PrefPageWnd::load(owner, iniFile);
    const std::string root = shellServices().dataRoot();
    for (size_t i = 0; i < _controls.size(); ++i) _styles[i]->load(BitmapCache::shared(), root, iniFile, _controls[i].section);
    return true;
}

bool GameTabPage::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    for (size_t i = 0; i < _controls.size(); ++i) _buttons[i]->createWithStyle(window(), _controls[i].id, _styles[i].get());
    // Filled from the record only the first time. The flag is cleared after refresh, so a notice
    // that arrives during the refill is still taken as one by onButton.
    if (_pristine) {
        refresh();
        _pristine = false;
    }
    // The owner's score shows through the tab page.
    ui::Region region = ui::Region::rect(ui::getClientRect(window()));
    // An empty rectangle means there is no score to show through, and the page keeps its full
    // area.
    if (_gameplay.scoreRectInTabs().width() > 0 && _gameplay.scoreRectInTabs().height() > 0)
        region.subtract(_gameplay.scoreRectInTabs());
    ui::setWindowRegion(window(), std::make_shared<const ui::Region>(std::move(region)));
    for (size_t i = 0; i < _controls.size(); ++i)
        if (_controls[i].locked) _buttons[i]->enable(true);
    return true;
}

bool GameTabPage::destroy() {
    for (auto& b : _buttons) b->destroy();
    return PrefPageWnd::destroy();
}

SkinButton* GameTabPage::button(int id) {
    for (size_t i = 0; i < _controls.size(); ++i)
        if (_controls[i].id == id) return _buttons[i].get();
    return nullptr;
}

// Enemy and speech controls have a null flag pointer, so the kind must be tested before it is
// used. The pages that hold such controls write them in their own commit.
void GameTabPage::store(GameplayPrefs& prefs, const Control& c, bool checked) {
    if (c.kind == Kind::Flag) prefs.*c.flag = checked;
}

void GameTabPage::commit() {
    // The buttons of a page that was never filled do not reflect the record, and writing them back
    // would overwrite it.
    if (_pristine) return;
    for (size_t i = 0; i < _controls.size(); ++i) store(_gameplay.prefs(), _controls[i], _buttons[i]->isChecked());
}

// Enemy levels are not handled here; GameEnemyWnd has its own refresh for them.
void GameTabPage::refresh() {
    for (size_t i = 0; i < _controls.size(); ++i) {
        const Control& c = _controls[i];
        if (c.kind == Kind::Flag) _buttons[i]->setCheck(_gameplay.prefs().*c.flag ? 1 : 0, true);
        else if (c.kind == Kind::Speech) _buttons[i]->setCheck(_gameplay.speechRecognition() ? 1 : 0, true);
    }
}

void GameTabPage::onButton(int id, int code) {
    // Other button notices, such as highlighting, change no setting.
    if (code != skin::kChecked && code != skin::kUnchecked) return;
    const Control* c = nullptr;
    for (const Control& k : _controls)
        if (k.id == id) c = &k;
    if (!c) return;
    if (!_gameplay.custom()) {
        // A refill from the record is no change by hand.
        if (_pristine) return _gameplay.updateScore();
        // The first change by hand turns a preset level into a custom one, before the preview is
        // altered below.
        _gameplay.markCustom();
    }
    if (!_pristine) {
        const bool on = code == skin::kChecked;
        GameplayPrefs& p = _gameplay.preview();
        switch (c->kind) {
        case Kind::Flag:
            // The web switch leaves the preview alone and reaches the record only through commit.
            if (id != GameOthersWnd::kWeb) p.*c->flag = on;
            break;
        case Kind::Enemy:
            // Only the radio being checked counts, and it sets all three entries: a click on id
            // 1038 has level 1 and gives false, true, false. The notice from the radio being
            // cleared must not touch them.
            if (on)
                for (int i = 0; i < 3; ++i) p.enemyLevel[i] = i == c->enemy;
            break;
        // Speech is no part of the gameplay record, so it goes straight to the owner's own switch.
        case Kind::Speech: _gameplay.speechRecognition() = on; break;
        case Kind::None: break;
        }
    }
    _gameplay.updateScore();
}

intptr_t GameTabPage::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(skin::kButtonNotify)) {
        // The low word of wParam is the code and lParam the sender. Without a sender the id is 0,
        // which no control in the tables uses, so the notice is ignored.
        onButton(lParam ? ui::getId(ui::Handle(lParam)) : 0, int(uintptr_t(wParam) & 0xFFFF));
        return 0;
    }
    return PrefPageWnd::onMessage(message, wParam, lParam);
}

GameSkilsWnd::GameSkilsWnd(GameplayWnd& owner)
    : GameTabPage(owner, "GameSkilsWnd", kWindowId,
                  {flag("NoWind", 1040, &GameplayPrefs::noWind), flag("NoWeather", 1041, &GameplayPrefs::noWeather),
                   flag("NoBlackouts", 1042, &GameplayPrefs::noBlackouts),
                   flag("EasyLanding", 1045, &GameplayPrefs::easyLanding),
                   flag("EasyAiming", 1046, &GameplayPrefs::easyAiming),
                   flag("EasyTargeting", 1047, &GameplayPrefs::easyTargeting),
                   flag("BasicFlight", 1048, &GameplayPrefs::basicFlightModel)}) {}

// The order matters: a control's place in this list equals its level, and refresh and commit
// address the buttons by that index.
GameEnemyWnd::GameEnemyWnd(GameplayWnd& owner)
    : GameTabPage(owner, "GameEnemyWnd", kWindowId,
                  {enemy("RookieAI", 1037, 0), enemy("NormalAI", 1038, 1), enemy("ExpertAI", 1039, 2)}) {}

void GameEnemyWnd::refresh() {
    const bool* e = _gameplay.prefs().enemyLevel;
    // The lowest level that is set wins, and a record with none set shows expert.
    _buttons[e[0] ? 0 : e[1] ? 1 : 2]->setCheck(1, true);
}

void GameEnemyWnd::commit() {
    if (_pristine) return;
    // Expert is the fallback when neither of the first two is checked. All three entries are
    // written, so exactly one ends up true.
    const int level = _buttons[0]->isChecked() ? 0 : _buttons[1]->isChecked() ? 1 : 2;
    for (int i = 0; i < 3; ++i) _gameplay.prefs().enemyLevel[i] = i == level;
}

// The five locked entries are switches that GameplayWnd::clearForced turns off after a preset is
// fetched; the radar switch is not among those.
GameCheatsWnd::GameCheatsWnd(GameplayWnd& owner)
    : GameTabPage(owner, "GameCheatsWnd", kWindowId,
                  {flag("Invulnerable", 1049, &GameplayPrefs::invulnerable, true),
                   flag("NoCrashes", 1050, &GameplayPrefs::noCrashes, true),
                   flag("NoMalfunctions", 1061, &GameplayPrefs::noMalfunctions, true),
                   flag("UnlimitedAmmo", 1062, &GameplayPrefs::unlimitedWeapon, true),
                   flag("UnlimitesFuel", 1063, &GameplayPrefs::unlimitedFuel, true),
                   flag("CheatRadar", 1043, &GameplayPrefs::cheatRadar)}) {}

GameOthersWnd::GameOthersWnd(GameplayWnd& owner)
    : GameTabPage(owner, "GameOthersWnd", kWindowId,
                  {flag("FullWaypoints", 1064, &GameplayPrefs::fullWaypointName),
                   flag("MissionRecorder", 1065, &GameplayPrefs::missionRecording),
                   flag("ObjectName", 1017, &GameplayPrefs::displayObjectName),
                   flag("MenuTool", 1098, &GameplayPrefs::menuTooltips, true),
                   flag("WaypointCompass", 1099, &GameplayPrefs::waypointCompass),
                   flag("ReallisticHead", 1009, &GameplayPrefs::realisticHeadMovement),
                   flag("Web", kWeb, &GameplayPrefs::autoWebUpdating),
                   {"EnableSpeech", kEnableSpeech, Kind::Speech, nullptr, 0, true}}) {}

void GameOthersWnd::commit() {
    if (_pristine) return;
    GameTabPage::commit();
    // The base commit skips this control, because store writes flags only.
    if (SkinButton* b = button(kEnableSpeech)) _gameplay.speechRecognition() = b->isChecked();
}
