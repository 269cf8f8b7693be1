#pragma once
// Owner of every camera of the running simulation: switches camera types into view slots and
// advances the active slots once per frame.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "kernel/Pose.h"

class CEntity;
class TVCamera;

class CameraManager {
public:
    static constexpr int kSlotCount = 4;

    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // Per-frame step; a second update at the same time does nothing.
    void update(double time, int unused = 0);
    // Clears the view slots and the running flag (mission start, player switching).
    void reset();

    // The cameras advance only while it is set; the handler sets it at mission start.
    void setRunning(bool on) { _running = on ? 1 : 0; }
    bool isRunning() const { return _running != 0; }
    double lastUpdateTime() const { return _lastUpdateTime; }

    // Look direction or view of slot 0 (game-event codes 1 to 21).
    void setLookDirection(int code, int notify);
    int lastLookCode() const { return _lastLookCode; }
    // Camera types 2, 6 and 11 are cockpit views.
    bool isCockpitView(int slot) const;
    int getCameraType(int slot) const;
    // The type the slot showed before its last switch.
    int previousCameraType(int slot) const { return validSlot(slot) ? _previousType[slot] : 6; }
    // The camera type and the entity it watches; the target is kept by identity. Types 4, 6 and
    // 12 (the player going down, back in the cockpit, destroyed) also set the ejection-view mark.
    void switchCamera(int type, CEntity* target, double time, int slot, void* callback, int notify);
    CEntity* cameraTarget(int slot) const;
    bool ejectionViewMarked() const { return _ejectionView != 0; }
    void clearEjectionViewMark() { _ejectionView = 0; }
    // 6 or 11: the cockpit view the player used last.
    int getLastCockpitViewType() const { return _lastCockpitViewType; }
    // A view command (the camera subsystem's commands 1 to 34) shown in a slot; 0 for none.
    bool showView(int slot, int viewCommand);
    int viewCommand(int slot) const;
    void closeView(int slot);

    // The per-slot weapon-view flag; setting it again also records the slot's camera choice.
    bool isWeaponView(int slot) const;
    void setWeaponView(int slot, bool on);
    int weaponViewChoices(int slot) const;

    TVCamera& getTVCamera() { return *_tvCamera; }

    // Render mode: the renderer's viewports advance the cameras only while it is set.
    void setRenderMode(bool on) { _renderMode = on; }
    bool renderMode() const { return _renderMode; }
    // The eye of a view slot at the time: type 6 (the cockpit) sits at the watched entity with
    // its attitude; type 15 (the chase view of view command 6) sits behind and above it,
    // looking at it. The watched entity is the slot's target, else the player's entity.
    Pose placement(int slot, double time) const;
    // The chase view's start: distance behind and elevation above the watched entity.
    static constexpr float kChaseDistance = 300.0f;
    static constexpr float kChaseElevationDegrees = 15.0f;

private:
    bool validSlot(int slot) const { return slot >= 0 && slot < kSlotCount; }

    double _lastUpdateTime = 0.0;
    unsigned char _running = 0;
    int _cameraType[kSlotCount] = {6, 6, 6, 6};
    int _previousType[kSlotCount] = {6, 6, 6, 6};
    EntityId _target[kSlotCount];
    int _viewCommand[kSlotCount] = {};
    unsigned char _weaponView[kSlotCount] = {};
    int _weaponViewChoices[kSlotCount] = {};
    int _lastCockpitViewType = 6;
    int _lastLookCode = 0;
    unsigned char _ejectionView = 0;
    TVCamera* _tvCamera;
    bool _renderMode = false;
};

extern CameraManager* theCameraManager;
