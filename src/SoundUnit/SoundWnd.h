#pragma once
// The sound page of the preferences: master, music, engine, effects and speech sliders and the
// mute and processing boxes. Dragging the master slider sets the speakers' volume at once and
// the music slider the playing menu music; the rest waits for the preferences to be applied.
#include <memory>

#include "gamedb/PreferencesManager.h"
#include "shell/PrefPageWnd.h"
#include "ui/ButtonStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinSlider.h"
#include "ui/SliderStyle.h"

class SoundWnd : public PrefPageWnd {
public:
    static constexpr int kDialogId = 1005;
    enum Item { Master = 1018, Music = 1019, Engine = 1020, Effects = 1021, Speech = 1022, Mute = 1023,
                DisableProcessing = 1057 };

    SoundWnd();
    ~SoundWnd() override;

    // The current preferences (level -1).
    void load();
    // The default preferences (level 0), master at 50.
    void reset();
    // Unless locked: the block from the controls.
    void controlsToValues();
    // The controls from the block; the menu music and the front end's effects follow.
    void valuesToControls();
    void takeSnapshot() override;
    // Unless locked: anything differs from the snapshot (the master read fresh).
    bool isModified() const;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    // The preferences dialog's calls. Until the page was shown it neither reads its controls nor
    // reports a change; once confirmed it hands the block to the preferences store and its music
    // and effects volumes to the front end.
    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    void commit() override {
        if (!_pristine) controlsToValues();
    }
    void restoreDefaults() override;
    void refresh() override { valuesToControls(); }
    bool isChanged() const override { return !_pristine && isModified(); }
    void handBack() override;

    void setLocked(bool on) { _locked = on; }
    const SoundPrefs& values() const { return _prefs; }
    SoundPrefs& values() { return _prefs; }
    float masterVolume() const { return _master; }
    int masterPosition() const { return _masterPos; }
    SkinSlider& slider(Item i);
    SkinButton& box(Item i);

private:
    struct Snapshot {
        float music, engine, master;
        bool mute;
        float effects, speech;
        bool disableProcessing;
    };
    static float twoDecimals(float v);

    SoundPrefs _prefs;
    float _master = 0.5f;
    int _masterPos = 50;
    bool _locked = false;
    Snapshot _snapshot{};
    std::unique_ptr<SkinSlider> _sliders[5];
    std::unique_ptr<SkinButton> _mute, _disable;
    SliderStyle _sliderStyles[5];
    ButtonStyle _boxStyles[2];
};

// The program's preferences take this page for their sound tab (the page sits above the
// application, which cannot make it itself).
void registerSoundPage();
