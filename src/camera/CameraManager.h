#pragma once
// Owner of every camera of the running simulation: switches camera types into view slots and
// advances the active slots once per frame.
class CameraManager {
public:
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

private:
    double _lastUpdateTime = 0.0;
    unsigned char _running = 0;
};

extern CameraManager* theCameraManager;
