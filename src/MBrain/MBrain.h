#pragma once
// The AI brain of an entity: drives it by mission rules or by a mission library's
// character. Armed objects and controlled aircraft carry one.
#include <cstdint>

class CEntity;
class MissionDllCharacter;

class MBrain {
public:
    explicit MBrain(CEntity* owner);
    // Cancels the scheduled rule scan.
    virtual ~MBrain();
    MBrain(const MBrain&) = delete;
    MBrain& operator=(const MBrain&) = delete;

    // Initialises or re-initialises the brain.
    void initBrain(bool reloadCharacter);
    // Stops the brain; also when its entity is destroyed.
    void stopBrain();

    CEntity* owner() const { return _owner; }
    bool isRunning() const { return _running; }
    uint32_t updateEventId() const { return _updateEventId; }
    // The brain's mission-library character, null when none.
    MissionDllCharacter* getCharacter() const { return _character; }

private:
    CEntity* _owner;
    uint32_t _updateEventId = 0;
    bool _running = false;
    MissionDllCharacter* _character = nullptr;
};
