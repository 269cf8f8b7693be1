#pragma once
// The shell's 3D views in the program: the renderer, the camera manager and the in-flight
// display's bridge. Pictures reach the shell's windows through their GDI buffers: a child
// window of the shell has no screen surface of its own.
#include "shell/ViewServices.h"

class AppViewServices : public ViewServices {
public:
    bool rendererReady() override;
    void* create3DFrame(const std::string& folder, const std::string& file, std::vector<ViewModelPart>& parts) override;
    void removeObject(void* frame) override;
    bool setSceneViewport(int scene, const plat::ui::Rect& rect) override;
    bool setSceneCamera(int scene, float x, float z, float y, float pitch, float heading, float roll) override;
    bool buildDisplayList(int scene, DisplayObject* roots, int rootCount, DisplayObject* children,
                          int childCount) override;
    bool drawOnBackBuffer(const std::function<void(plat::gfx2d::DC&)>& draw) override;
    bool renderReferenceObjects(int scene) override;
    void copyToDC(plat::gfx2d::DC& dc, const plat::ui::Rect& rect) override;
    bool backBufferSize(int& width, int& height) override;
    bool isDevice3DFX() override;
    void directionToAngles(const float direction[3], const float up[3], float& pitch, float& heading,
                           float& roll) override;
    bool setGDIMode(bool on) override;
    bool flipToGDISurface() override;

    ViewCamera currentCamera() override;
    void restoreCamera(const ViewCamera& camera, double time) override;
    bool findEntity(const std::string& name, uint32_t& id) override;
    void setTargetCameraView(float pitch, float distance) override;
    void setChaseCameraView(float pitch, float distance) override;
    void switchCamera(int type, uint32_t entity, double time) override;
    void setCameraReady(bool ready) override;

    bool setViewportsOption(int option) override;
    bool renderCameraView(int scene, const plat::ui::Rect& rect, double time) override;
    bool activateRender(bool render) override;
    bool renderFrame() override;
    bool presentToWindow(plat::ui::Handle window) override;
    bool stretchBackBuffer(plat::gfx2d::DC& dc, const plat::ui::Rect& to, const plat::ui::Rect& from) override;

private:
    float _targetDistance = 7000.0f, _chaseDistance = 300.0f;
    // The back buffer's part last read, kept while its size holds.
    plat::gfx2d::BitmapPtr _copy;
};
