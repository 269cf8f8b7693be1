#pragma once
// A live view of one mission target inside the briefing's target pane, drawn by the
// simulation's own renderer and cameras every 50 ms while the mission is loaded: a high and a
// closer top-down view and a turning chase view. It borrows the simulation's main camera and
// gives it back when it closes (one saved camera for the program).
#include <cstdint>
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "platform/video/gfx2d.h"
#include "shell/ViewServices.h"

class TargetViewWnd : public AppWindow {
public:
    static constexpr int kScene = 0;
    static constexpr uintptr_t kTimerId = 1;
    static constexpr uint32_t kRefreshMs = 50;
    // Camera types of the views.
    static constexpr int kTargetCamera = 14, kChaseCamera = 12;
    // Before 05:00 and after 19:00 of the first day the other viewports go dark for the frame.
    static constexpr double kDawn = 18000.0, kDusk = 68400.0;

    ~TargetViewWnd() override;
    // False when the window cannot be created.
    bool create(plat::ui::Handle parent, int id, const plat::ui::Rect& rect);
    // False (nothing changed) when no entity has that name.
    bool setTarget(const std::string& name);
    void setViewType(int type);
    void render();

    int viewType() const { return _viewType; }
    uint32_t target() const { return _target; }
    bool hasTimer() const { return _timer != 0; }
    plat::gfx2d::DC* picture() const { return _memory.get(); }
    // The camera remembered when a view window was last created.
    static const ViewCamera& savedCamera();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void paint();
    void resizeMemory();
    void onDestroy();

    std::unique_ptr<plat::gfx2d::DC> _memory;
    uint32_t _target = 0;
    int _viewType = 0;
    uintptr_t _timer = 0;
};
