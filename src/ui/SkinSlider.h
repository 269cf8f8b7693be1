#pragma once
// The horizontal slider of the shell: a thumb on a track between two bounds, limited by an
// available bound; every position change goes to the notify window (1335).
#include <memory>
#include <string>

#include "ui/SkinControl.h"
#include "ui/SliderStyle.h"

// Who takes the notifications of a slider that has no window yet (a preference page).
class SliderSink {
public:
    virtual ~SliderSink() = default;
    virtual intptr_t onSliderNotify(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

class SkinSlider : public SkinControl {
public:
    static constexpr uint32_t kNotifyMessage = 1335;
    static constexpr int kThumbReleased = 4;  // the preference pages' name for "position changed"

    SkinSlider() = default;
    // A slider of a preference page that is not a window yet: windowless, with the bounds, and
    // notifying the page (lParam the low word of handle()).
    explicit SkinSlider(SliderSink* page, int minimum = 0, int maximum = 100);
    ~SkinSlider() override;

    bool create(plat::ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                const std::string& iniFile, const std::string& section);
    bool createWithStyle(plat::ui::Handle parent, int id, SliderStyle* style);
    // The previous position.
    int setPos(int value);
    void setAvailableBound(int value);
    int setHighBound(int value);
    int pos() const { return _pos; }
    int thumbX() const { return _thumbX; }
    int maxThumbX() const { return _maxThumbX; }
    bool pressed() const { return _pressed; }
    SliderStyle* style() const { return _style; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    bool createSliderWindow(plat::ui::Handle parent, int id);
    void dropStyle();
    int clientWidth() const;
    int posFromThumb();
    void send(int code);
    void paint();

    SliderStyle* _style = nullptr;
    bool _ownsStyle = false;
    int _pos = 0;
    int _thumbX = 0;
    int _maxThumbX = 0;
    bool _pressed = false;
    int _grabOffset = 0;
    SliderSink* _page = nullptr;
};
