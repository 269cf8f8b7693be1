/*
 * Shows the sound preferences as five sliders and two check boxes. The values live in _prefs,
 * apart from the master volume, which comes from the mixer and is kept in _master and _masterPos.
 * valuesToControls and controlsToValues carry values between that state and the controls, with
 * volumes of 0 to 1 shown as positions of 0 to 100. The controls exist from create to destroy,
 * while the values last as long as the page. handBack passes the block on to the preferences
 * manager and the shell.
 */
#include "SoundUnit/SoundWnd.h"

#include <cmath>

#include "SoundUnit/SoundUnit.h"
#include "app/AppShellServices.h"
#include "app/CSimApp.h"
#include "app/SoundParams.h"
#include "mission/MissionLoader.h"
#include "shell/ShellServices.h"
#include "ui/BitmapCache.h"

namespace ui = plat::ui;

namespace {
// In the order of the slider items: index i here, in _sliders and in _sliderStyles means item
// Master + i.
constexpr const char* kSliderSections[5] = {"Master", "Music", "Engine", "Effects", "Speech"};

// Windowless sliders name themselves by their handle's low word, windows by the window.
bool sentBy(const SkinSlider& s, intptr_t lParam) {
    if (s.window()) return lParam == intptr_t(s.window());
    return (uintptr_t(lParam) & 0xFFFF) == (s.handle() & 0xFFFF);
}
}  // namespace

void registerSoundPage() {
    AppShellServices::setSoundPageMaker([]() -> std::unique_ptr<PrefPageWnd> { return std::make_unique<SoundWnd>(); });
}

SoundWnd::SoundWnd() : PrefPageWnd("SoundWnd", kDialogId) {
    for (int i = 0; i < 5; ++i) {
        _sliders[i] = std::make_unique<SkinSlider>(this);
        bind(Master + i, _sliders[i].get());
    }
    _mute = std::make_unique<SkinButton>();
    _disable = std::make_unique<SkinButton>();
    bind(Mute, _mute.get());
    bind(DisableProcessing, _disable.get());
    _master = twoDecimals(getMasterVolume());
    // Adding 0.5 makes int() round to the nearest position instead of cutting off.
    _masterPos = int(_master * 100.0f + 0.5f);
}

// Has to run here, while the sliders and boxes still exist; the base destructor could no longer
// reach this class's destroy.
SoundWnd::~SoundWnd() { destroy(); }

// Gives a whole number divided by 100, the same form as a slider value, so that isModified can
// compare the two exactly.
float SoundWnd::twoDecimals(float v) { return std::round(v * 100.0f) / 100.0f; }

SkinSlider& SoundWnd::slider(Item i) { return *_sliders[i >= Master && i <= Speech ? i - Master : 0]; }
SkinButton& SoundWnd::box(Item i) { return i == DisableProcessing ? *_disable : *_mute; }

void SoundWnd::load() { PreferencesManager::instance().getSoundPrefs(_prefs, -1); }

void SoundWnd::reset() {
    PreferencesManager::instance().getSoundPrefs(_prefs, 0);
    // The master volume is not part of _prefs, so both of its forms are set by hand and must
    // agree.
    _masterPos = 50;
    _master = 0.5f;
}

void SoundWnd::controlsToValues() {
    // While valuesToControls is setting the sliders some still show old positions, and reading
    // them would overwrite the values being shown.
    if (_locked) return;
    _masterPos = slider(Master).pos();
    _master = float(_masterPos) / 100.0f;
    _prefs.backgroundMusic = float(slider(Music).pos()) / 100.0f;
    // Engine and speech have no branch in onMessage, so moves of their sliders reach the block
    // here.
    _prefs.engineVolume = float(slider(Engine).pos()) / 100.0f;
    _prefs.specialFx = float(slider(Effects).pos()) / 100.0f;
    _prefs.speechVolume = float(slider(Speech).pos()) / 100.0f;
    _prefs.mute = _mute->isChecked();
    _prefs.disableProcessing = _disable->isChecked();
}

void SoundWnd::valuesToControls() {
    // Setting a slider notifies the page as a drag would; the block already holds the values.
    const bool locked = _locked;
    _locked = true;
    slider(Master).setPos(_masterPos);
    slider(Music).setPos(int(_prefs.backgroundMusic * 100.0f));
    slider(Engine).setPos(int(_prefs.engineVolume * 100.0f));
    slider(Effects).setPos(int(_prefs.specialFx * 100.0f));
    slider(Speech).setPos(int(_prefs.speechVolume * 100.0f));
    // Restores the earlier state instead of clearing it, so a lock held by the caller stays in
    // force.
    _locked = locked;
    if (theSoundUnit && menuMusicHandle() > 0) theSoundUnit->setVolume(menuMusicHandle(), _prefs.backgroundMusic);
    appVolumes().menuSfx = _prefs.specialFx;
    menuSfxPlayParams().volume = _prefs.specialFx;
    _mute->setCheck(_prefs.mute, true);
    _disable->setCheck(_prefs.disableProcessing, true);
    // The box can be changed only while a mission is loaded and ready.
    _disable->enable(theMissionLoader && theMissionLoader->isMissionReady());
}

void SoundWnd::takeSnapshot() {
    // Filled by position, so the order has to follow the fields of Snapshot. The master value is
    // read from the mixer again, not taken from _master.
    _snapshot = {_prefs.backgroundMusic, _prefs.engineVolume, twoDecimals(getMasterVolume()), _prefs.mute,
                 _prefs.specialFx,       _prefs.speechVolume, _prefs.disableProcessing};
}

bool SoundWnd::isModified() const {
    if (_locked) return false;
    const Snapshot& s = _snapshot;
    return s.music != _prefs.backgroundMusic || s.engine != _prefs.engineVolume || s.master != _master ||
           s.mute != _prefs.mute || s.effects != _prefs.specialFx || s.speech != _prefs.speechVolume ||
           s.disableProcessing != _prefs.disableProcessing;
}

// Has to come before create, which passes the styles read here on to the controls. The snapshot is
// taken right after the values are read, so that later edits show up as changes.
bool SoundWnd::load(AppWindow* owner, const std::string& iniFile) {
    PrefPageWnd::load(owner, iniFile);
    load();
    takeSnapshot();
    const std::string root = shellServices().dataRoot();
    for (int i = 0; i < 5; ++i) _sliderStyles[i].load(BitmapCache::shared(), root, iniFile, kSliderSections[i]);
    _boxStyles[0].load(BitmapCache::shared(), root, iniFile, "Mute");
    _boxStyles[1].load(BitmapCache::shared(), root, iniFile, "DisableProcessing");
    return true;
}

bool SoundWnd::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    for (int i = 0; i < 5; ++i) _sliders[i]->createWithStyle(window(), Master + i, &_sliderStyles[i]);
    _mute->createWithStyle(window(), Mute, &_boxStyles[0]);
    _disable->createWithStyle(window(), DisableProcessing, &_boxStyles[1]);
    // From here on destroy may read the controls back; before this they hold nothing worth
    // keeping.
    _pristine = false;
    valuesToControls();
    return true;
}

// Reading comes first, since destroyed controls have no positions left to give.
bool SoundWnd::destroy() {
    // The edits outlive the controls: the next showing builds them from the block.
    if (window() && !_pristine) controlsToValues();
    for (auto& s : _sliders) s->destroy();
    _mute->destroy();
    _disable->destroy();
    return PrefPageWnd::destroy();
}

// Also applies the music and menu effect volumes at once. The master volume is not passed on here:
// onMessage sets it when the slider is released.
void SoundWnd::handBack() {
    PreferencesManager::instance().applySoundPrefs(_prefs);
    ShellServices& s = shellServices();
    s.setBackgroundVolume(_prefs.backgroundMusic);
    if (theSoundUnit && menuMusicHandle() > 0) theSoundUnit->setVolume(menuMusicHandle(), _prefs.backgroundMusic);
    s.setMenuSfxVolume(_prefs.specialFx);
    menuSfxPlayParams().volume = _prefs.specialFx;
}

void SoundWnd::restoreDefaults() {
    reset();
    valuesToControls();
}

intptr_t SoundWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message != int(SkinSlider::kNotifyMessage)) return PrefPageWnd::onMessage(message, wParam, lParam);
    if ((wParam & 0xFFFF) != SkinSlider::kThumbReleased) return 0;
    if (_locked) return 1;
    // The high word is the position and the low word the code: a high word of 0x0032 is position
    // 50, a volume of 0.5.
    const int position = int((wParam >> 16) & 0xFFFF);
    if (sentBy(slider(Master), lParam)) {
        _masterPos = position;
        _master = float(position) / 100.0f;
        // Takes effect as soon as the thumb is released, without waiting for handBack.
        setMasterVolume(_master);
    } else if (sentBy(slider(Music), lParam)) {
        _prefs.backgroundMusic = float(position) / 100.0f;
        if (theSoundUnit && menuMusicHandle() > 0) theSoundUnit->setVolume(menuMusicHandle(), _prefs.backgroundMusic);
    } else if (sentBy(slider(Effects), lParam)) {
        _prefs.specialFx = float(position) * 0.01f;
    }
    return 1;
}
