/*
 * Builds the one holder of the render views and the shell notifier on the first call of
 * instance(). The views come from the registered maker, or from a fallback that draws nothing when
 * there is none. The choice is made once, in the constructor, so a maker registered after that
 * first call has no effect on the holder.
 */
#include "SimUnit/SimGlobals.h"

#include <atomic>

#include "SimUnit/RenderViews.h"
#include "SimUnit/ShellNotifier.h"
#include "platform/log.h"

namespace {
// Initialised at compile time, so a registration made by another file's static initialiser is not
// overwritten later.
std::atomic<RenderViews* (*)()> viewsMaker{nullptr};

// A program without the render bridge: no view is drawn, and every query answers neutral.
class NoRenderViews : public RenderViews {
public:
    // An index outside 0 to 7 shares record 0, so the returned reference stays within the array: 8
    // and -1 both give record 0.
    ViewportRecord& viewport(int index) override { return _records[index < 0 || index > 7 ? 0 : index]; }
    bool setViewportZoom(int, float) override { return false; }
    bool setViewportsOption(uint8_t) override { return false; }
    float getScaledViewWidth() const override { return 0.0f; }
    bool getCockpitExtent(int16_t& x, int16_t& y) const override {
        x = y = 0;
        return false;
    }
    bool getCockpitWindow(int& left, int& top, int& right, int& bottom) const override {
        left = top = right = bottom = 0;
        return false;
    }
    int addViewport(int, const int*) override { return -1; }
    bool removeViewport(int) override { return false; }
    bool setViewportLabel(int, int, const char*) override { return false; }
    bool get3DCockpitView(float offset[3]) const override {
        offset[0] = offset[1] = offset[2] = 0.0f;
        return false;
    }
    bool showTickerMessage(const char*, uint32_t, bool, uint32_t) override { return false; }
    void startFadeIn() override {}
    void resetFrameState() override {}

private:
    ViewportRecord _records[8];
};

RenderViews* makeViews() {
    // The acquire pairs with the release store in registerRenderViewsMaker.
    if (RenderViews* (*make)() = viewsMaker.load(std::memory_order_acquire)) return make();
    plat::log::error("SimGlobals: no render bridge was registered; the in-flight views draw nothing");
    return new NoRenderViews;
}
}  // namespace

void registerRenderViewsMaker(RenderViews* (*make)()) { viewsMaker.store(make, std::memory_order_release); }

SimGlobals& SimGlobals::instance() {
    static SimGlobals globals;
    return globals;
}

// The bridge is made with the holder, as its constructor hooks the model registry's parts drawer.
SimGlobals::SimGlobals() : _renderViews(makeViews()), _notifier(new ShellNotifier) {}

SimGlobals::~SimGlobals() {
    delete _renderViews;
    delete _notifier;
}

RenderViews& SimGlobals::renderViews() { return *_renderViews; }
