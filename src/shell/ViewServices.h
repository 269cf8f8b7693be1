#pragma once
// What the shell's 3D views (the object viewer, the target view and the playback view) ask of
// the renderer, the cameras and the in-flight display. The program installs its own; the
// defaults answer as a program whose renderer is down: nothing is drawn, every call is refused.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

// One sub-part of a model as the renderer's frame builder returns it.
struct ViewModelPart {
    std::string name;
    void* frame = nullptr;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
};

// The simulation's main camera as the target view finds and gives it back.
struct ViewCamera {
    int type = 0;
    uint32_t first = 0, second = 0;  // packed entity ids, 0 for none
};

class ViewServices {
public:
    virtual ~ViewServices() = default;

    // --- Renderer -------------------------------------------------------------------------------
    virtual bool rendererReady() { return false; }
    // A model's 3D frame and its named sub-parts (at most 200); null when it cannot be made.
    virtual void* create3DFrame(const std::string& folder, const std::string& file, std::vector<ViewModelPart>& parts) {
        return (void)folder, (void)file, parts.clear(), nullptr;
    }
    virtual void removeObject(void* frame) { (void)frame; }
    virtual bool setSceneViewport(int scene, const plat::ui::Rect& rect) { return (void)scene, (void)rect, false; }
    // Position in the renderer's order (x, z, y); angles in degrees.
    virtual bool setSceneCamera(int scene, float x, float z, float y, float pitch, float heading, float roll) {
        return (void)scene, (void)x, (void)z, (void)y, (void)pitch, (void)heading, (void)roll, false;
    }
    virtual bool buildDisplayList(int scene, DisplayObject* roots, int rootCount, DisplayObject* children,
                                  int childCount) {
        return (void)scene, (void)roots, (void)rootCount, (void)children, (void)childCount, false;
    }
    // Hands the back buffer's device context to draw; false when there is none.
    virtual bool drawOnBackBuffer(const std::function<void(plat::gfx2d::DC&)>& draw) { return (void)draw, false; }
    virtual bool renderReferenceObjects(int scene) { return (void)scene, false; }
    // The back buffer's (0, 0)-(right, bottom) copied to the rectangle's corner of the context.
    virtual void copyToDC(plat::gfx2d::DC& dc, const plat::ui::Rect& rect) { (void)dc, (void)rect; }
    virtual bool backBufferSize(int& width, int& height) { return width = height = 0, false; }
    virtual bool isDevice3DFX() { return false; }
    // The in-flight display's angles (radians) of a direction and an up vector.
    virtual void directionToAngles(const float direction[3], const float up[3], float& pitch, float& heading,
                                   float& roll) {
        (void)direction, (void)up, pitch = heading = roll = 0.0f;
    }
    virtual bool setGDIMode(bool on) { return (void)on, false; }
    virtual bool flipToGDISurface() { return false; }

    // --- Cameras --------------------------------------------------------------------------------
    virtual ViewCamera currentCamera() { return {}; }
    virtual void restoreCamera(const ViewCamera& camera, double time) { (void)camera, (void)time; }
    // The packed id of the entity of that name; false when none has it.
    virtual bool findEntity(const std::string& name, uint32_t& id) { return (void)name, id = 0, false; }
    virtual void setTargetCameraView(float pitch, float distance) { (void)pitch, (void)distance; }
    virtual void setChaseCameraView(float pitch, float distance) { (void)pitch, (void)distance; }
    virtual void switchCamera(int type, uint32_t entity, double time) { (void)type, (void)entity, (void)time; }
    virtual void setCameraReady(bool ready) { (void)ready; }

    // --- In-flight display ----------------------------------------------------------------------
    virtual bool setViewportsOption(int option) { return (void)option, false; }
    // One frame of a scene seen from camera slot 0 into the rectangle of the back buffer:
    // begin, cameras updated, the visible world listed and drawn, end.
    virtual bool renderCameraView(int scene, const plat::ui::Rect& rect, double time) {
        return (void)scene, (void)rect, (void)time, false;
    }
    virtual bool activateRender(bool render) { return (void)render, false; }
    // One frame of the in-flight viewports.
    virtual bool renderFrame() { return false; }
    // The back buffer's top-left of the window's client size onto the window's place on screen.
    virtual bool presentToWindow(plat::ui::Handle window) { return (void)window, false; }
    // The source rectangle of the back buffer copied (stretched when the sizes differ) onto the
    // rectangle of the context; false when there is no back buffer.
    virtual bool stretchBackBuffer(plat::gfx2d::DC& dc, const plat::ui::Rect& to, const plat::ui::Rect& from) {
        return (void)dc, (void)to, (void)from, false;
    }
};

// The installed services (the defaults until one is set); set(nullptr) restores them.
ViewServices& viewServices();
void setViewServices(ViewServices* services);
