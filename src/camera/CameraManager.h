#pragma once
// Owner of every camera of the running simulation: for each camera type 1 to 21 one camera mode
// (what is looked at) and one view controller (where the eye is); four view slots show them:
// slot 0 the main view, slot 1 the TV camera, slots 2 and 3 the extra view windows. Reads
// camera.ini once, at construction.
#include <cstdint>
#include <memory>
#include <string>

#include "CEntity/EntityId.h"
#include "camera/CameraMode.h"
#include "camera/Placement.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;
class CameraMode;
class ViewController;
class TVCamera;
class CockpitCamera;
class DualMode;
class EjectMode;
class TVMode;
class ChaseMode;
class Chase2Camera;
class FlyByCamera;
class TargetChaseCamera;
class ArcadeChaseCamera;
class SmartViewDirector;
struct CameraModeSet;

struct ViewSlot {
    int type = 0;
    unsigned char active = 0;
    Placement eye;
    Vec3 velocity;
    int callbackValue = 0;
    std::string viewName;
    unsigned char smartView = 0;
};

class CameraManager {
public:
    static constexpr int kSlotCount = 4;
    static constexpr int kTypeCount = 21;
    static constexpr int kViewNameCount = 24;
    // A view name holds at most this many characters.
    static constexpr int kViewNameLength = 99;
    // Switch answers.
    enum { Switched = 0, ShownElsewhere = 1, Refused = 2 };

    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // Empties the slots and clears the running flag (mission start, player switching).
    void reset();
    // Set by the first reset after the manager was made.
    bool hasBeenReset() const { return _hasBeenReset; }

    // --- Switching ----------------------------------------------------------------------------
    // Type 1..21 into slot 0..3: 0 switched, 1 the type is active in another slot, 2 the camera
    // mode refused (the slot goes inactive; for slot 0 the current type goes back).
    int switchCamera(int type, const CameraTargets& targets, double time, int slot, int callbackValue, bool notify);
    int switchCamera(int type, CEntity* target, double time, int slot, int callbackValue, bool notify) {
        return switchCamera(type, CameraTargets(target), time, slot, callbackValue, notify);
    }
    void setCurrentCamera(int type, CEntity* first, CEntity* second, int callbackValue, int slot);
    // Slots 1..3: inactive, type 6; slot 0 is left alone.
    void closeView(int slot);
    int showObjectOverhead(double time, CEntity* entity, float distance, bool notify);
    int showObjectTurnAround(double time, CEntity* entity, float distance, bool notify);
    int onIncomingMissile(CEntity* missile);
    void addEjectObject(CEntity* entity);

    // --- Per frame ----------------------------------------------------------------------------
    // Advances every active slot; a second call at the same time does nothing.
    void update(double time, int unused = 0);
    // With notify, game event 13 carries the code first.
    void setLookDirection(int code, bool notify);
    void setSlew(double time, int vertical, int horizontal, int type);

    // --- Queries ------------------------------------------------------------------------------
    int getCameraType(int slot) const { return validSlot(slot) ? _slots[slot].type : 0; }
    bool isSlotActive(int slot) const { return validSlot(slot) && _slots[slot].active; }
    bool isCockpitView(int slot) const { return isCockpitType(getCameraType(slot)); }
    bool isCockpitCameraCurrent() const { return isCockpitType(_currentType); }
    static bool isCockpitType(int type) { return type == 2 || type == 6 || type == 11; }
    // The eye sits inside the followed aircraft (the cockpit views, the forward view without
    // a cockpit, and the TV camera, which looks from the pod or weapon its aircraft carries or
    // from the weapon it rides), so drawing that aircraft would fill the screen with its own hull.
    bool isEyeInsideTarget(int slot) const { return isEyeInsideType(getCameraType(slot)); }
    static bool isEyeInsideType(int type) { return isCockpitType(type) || type == 21 || type == 10; }
    int getLastCockpitViewType() const { return _lastCockpitType; }
    int getCurrentType() const { return _currentType; }
    int getPreviousType() const { return _previousType; }
    void getCurrentCamera(int& type, CEntity*& first, CEntity*& second) const;
    void getHeadAngles(float& pitch, float& yaw) const { pitch = _headAngles[0], yaw = _headAngles[1]; }
    void setHeadAngles(float pitch, float yaw) { _headAngles[0] = pitch, _headAngles[1] = yaw; }
    float crossTilt() const { return _crossTilt; }
    void setCrossTilt(float radians) { _crossTilt = radians; }
    int lookDirection() const { return _lookDirection; }
    int lastLookCode() const { return _lookDirection; }
    int lastViewCommand() const { return _lastViewCommand; }
    void setLastViewCommand(int command) { _lastViewCommand = command; }
    CEntity* const* getCameraTarget(int& count, int slot) const;
    CEntity* const* getCameraSecondTarget(int& count, int slot) const;
    // The first entity the slot's camera follows, or null.
    CEntity* cameraTarget(int slot) const;
    const Placement* getEyePlacement(int slot) const { return validSlot(slot) ? &_slots[slot].eye : nullptr; }
    // The slot's eye as a pose: angles in radians (pitch, roll, heading), each in (-pi, pi].
    void getCameraPlacement(Pose& out, int slot) const;
    void getCameraVelocity(Vec3& out, int slot) const { out = validSlot(slot) ? _slots[slot].velocity : Vec3(); }
    int callbackValue(int slot) const { return validSlot(slot) ? _slots[slot].callbackValue : 0; }
    double lastUpdateTime() const { return _lastUpdateTime; }
    double frameInterval() const { return _frameInterval; }
    TVCamera& getTVCamera();
    // The cockpit view controller: its jolt, shake and scroll mode.
    CockpitCamera& getCockpitCamera();
    CEntity* getTVCameraTarget() const { return camera_entity::find(_tvTarget); }
    TVMode* clearTVDesignation();
    const char* getOrbitLabel() const;

    // The per-type parts (tests, the cockpit's jolt and scroll calls).
    CameraMode* mode(int type) const { return type >= 1 && type <= kTypeCount ? _modes[type] : nullptr; }
    ViewController* controller(int type) const { return type >= 1 && type <= kTypeCount ? _controllers[type] : nullptr; }

    // --- View names ---------------------------------------------------------------------------
    void setViewName(int index, int slot);
    void appendViewName(const char* text, int slot);
    const std::string& getViewName(int slot) const;
    const std::string& viewNameText(int index) const;

    // --- Smart view ---------------------------------------------------------------------------
    bool isSmartView(int slot) const { return validSlot(slot) && _slots[slot].smartView; }
    // Marks the slot as driven by the smart view and names it "autoViewName".
    void markSmartView(int slot);
    void startSmartView(const CameraTargets& targets, double time, int slot);
    void chooseSmartView(const CameraTargets& targets, double time);
    // Only while the director's slot is in smart view.
    void notifySmartView(const CameraTargets& targets, int code);
    SmartViewDirector& smartViewDirector();

    // The outside-view controllers the view choices set up before they switch.
    Chase2Camera& chaseCamera();
    FlyByCamera& flyByCamera();
    TargetChaseCamera& targetChaseCamera();
    ArcadeChaseCamera& arcadeCamera();

    // --- Running and mouse ---------------------------------------------------------------------
    void setRunning(bool on) { _running = on ? 1 : 0; }
    bool isRunning() const { return _running != 0; }
    void setMouseView(bool on) { _mouseView = on ? 1 : 0; }
    bool mouseView() const { return _mouseView != 0; }
    bool panning() const { return _panning != 0; }
    // Render mode: the renderer's viewports advance the cameras only while it is set.
    void setRenderMode(bool on) { _renderMode = on; }
    bool renderMode() const { return _renderMode; }

    // --- Weapon views ---------------------------------------------------------------------------
    bool isWeaponView(int slot) const { return validSlot(slot) && _weaponView[slot] != 0; }
    void setWeaponView(int slot, bool on);
    int weaponViewChoices(int slot) const { return validSlot(slot) ? _weaponViewChoices[slot] : 0; }
    // Types 4, 6 and 12 (the player going down, back in the cockpit, destroyed) set the mark.
    bool ejectionViewMarked() const { return _ejectionView != 0; }
    void clearEjectionViewMark() { _ejectionView = 0; }
    // The type slot 0 showed before its last switch.
    int previousCameraType(int) const { return _previousType; }

private:
    bool _hasBeenReset = false;
    static bool validSlot(int slot) { return slot >= 0 && slot < kSlotCount; }
    void mousePanning();

    int _previousType = 0;
    int _currentType = 6;
    int _lookDirection = 0;
    int _lastViewCommand = 0;
    float _headAngles[2] = {0, 0};
    float _crossTilt = 0.0f;
    EntityId _firstTarget, _secondTarget;
    EntityId _tvTarget;
    CameraMode* _modes[kTypeCount + 1] = {};
    ViewController* _controllers[kTypeCount + 1] = {};
    std::unique_ptr<CameraModeSet> _set;
    unsigned char _running = 0;
    int _lastCockpitType = 6;
    double _lastUpdateTime = 0.0;
    double _frameInterval = 0.0;
    int _cursor[2] = {0, 0}, _previousCursor[2] = {0, 0};
    unsigned char _panning = 0;
    unsigned char _mouseView = 1;
    ViewSlot _slots[kSlotCount];
    std::string _viewNames[kViewNameCount];

    unsigned char _weaponView[kSlotCount] = {};
    int _weaponViewChoices[kSlotCount] = {};
    unsigned char _ejectionView = 0;
    bool _renderMode = false;
};

extern CameraManager* theCameraManager;

// The record of game event 12 (choose camera).
#include "SimUnit/GameEventRecord.h"
class CameraSwitchRecord : public GameEventRecord {
public:
    static constexpr int kEventId = 12;
    CameraSwitchRecord(CEntity* first, CEntity* second, int type, int callbackValue)
        : GameEventRecord(kEventId, first), first(first), second(second), type(type), callbackValue(callbackValue) {}
    CEntity* first;
    CEntity* second;
    int zero = 0;
    int type;
    int callbackValue;
};
