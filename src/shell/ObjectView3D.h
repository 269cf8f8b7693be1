#pragma once
// The turning 3D model of an object, in a child window or a popup. Drawing the model comes with
// the planning screens' own work; until then the window stands at its place, dark, names the
// model it was given and counts the frames it was asked to render.
#include <functional>
#include <string>

#include "platform/video/ui.h"

class ObjectView3D {
public:
    ~ObjectView3D() { close(); }
    // popup: an owned popup of the parent in screen coordinates, else a child.
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, bool popup);
    void close();
    bool exists() const { return _window != nullptr; }
    plat::ui::Handle window() const { return _window; }
    bool load(const std::string& modelFile);
    const std::string& model() const { return _model; }
    void renderFrame() { ++_frames; }
    int framesRendered() const { return _frames; }
    // A left click in the window.
    std::function<void()> onClick;

private:
    void paint();
    plat::ui::Handle _window = nullptr;
    std::string _model;
    int _frames = 0;
};
