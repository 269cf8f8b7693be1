#pragma once
// The object viewer: one model lit and drawn by the renderer off screen into a memory bitmap of
// the window's size, over a fixed background picture. The arrow keys turn the camera round the
// model, the keypad's plus and minus move it nearer or farther. A camera file beside the model
// (its base name with ".cp") gives the model's own viewing distance, height and angles.
#include <functional>
#include <memory>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "app/AppWindow.h"
#include "platform/video/gfx2d.h"
#include "ui/SkinBitmap.h"

class P3DWindow : public AppWindow {
public:
    static constexpr int kMaxParts = 200;
    static constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkAdd = 0x6B,
                         kVkSubtract = 0x6D;
    // Where the model stands in the renderer's world.
    static constexpr float kModelX = 250000.0f, kModelY = 250000.0f, kModelZ = 4000.0f;

    // The numbers of a camera file, in the file's order.
    struct CameraFile {
        float minDistance = 80.0f, height = 0.0f, elevation = -40.0f, azimuth = 100.0f;
    };
    // Reads up to four numbers as "%f" does, in order; a value that is not finite keeps the one
    // given, and a minimum distance not above 0 takes 80. The number of values read.
    static int parseCameraFile(const std::string& text, CameraFile& values);
    // The camera file's name: the model's folder and base name with "cp".
    static std::string cameraFileOf(const std::string& modelFile);
    // The 80 part names that take an entry of their own (compared without regard to case).
    static bool isAnimatedPart(const std::string& name);

    P3DWindow();
    ~P3DWindow() override;

    // A visible child of the parent at rect; the background picture loaded. True.
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, int id = 0);
    // False when the model cannot be made (the window stays empty).
    bool loadModel(const std::string& fileName);
    // Draws the model into the memory bitmap and copies it to the window.
    void render();
    // Removes the model from the renderer and destroys the window.
    void close();

    bool exists() const { return window() != nullptr; }
    bool hasModel() const { return _frame != nullptr; }
    const std::string& model() const { return _model; }
    float distance() const { return _distance; }
    float elevation() const { return _elevation; }
    float azimuth() const { return _azimuth; }
    float minDistance() const { return _minDistance; }
    float maxDistance() const { return _maxDistance; }
    float heightOffset() const { return _height; }
    int partCount() const { return _partCount; }
    const DisplayObject& entry(int i) const { return _entries[i]; }
    // The picture last copied to the window (the memory bitmap).
    plat::gfx2d::DC* picture() const { return _memory.get(); }
    // A left click, after the focus was taken (the reference screen opens its larger view).
    std::function<void()> onClick;

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    void removeModel();
    void resizeMemory();
    void paint();
    bool onKey(int key);

    std::unique_ptr<plat::gfx2d::DC> _memory;
    void* _frame = nullptr;
    std::string _model;
    DisplayObject _entries[kMaxParts + 1];
    int _partCount = 0;
    float _distance = 400.0f, _elevation = -40.0f, _azimuth = 100.0f, _roll = 0.0f;
    float _minDistance = 8.0f, _maxDistance = 32.0f, _height = 0.0f;
    SkinBitmap _background;
};
