#pragma once
// The status component of an entity: life, damage and who controls it.
class CEntity;

class MStatus {
public:
    enum ControlStatus {
        UNCONTROLLED = 0,
        BRAIN_CONTROLLED = 1,
        MISSION_CONTROLLED = 2,
        PLAYER_CONTROLLED = 3,
        MASTER_CONTROLED = 4,
    };

    MStatus(CEntity* owner, int kind);
    virtual ~MStatus();
    MStatus(const MStatus&) = delete;
    MStatus& operator=(const MStatus&) = delete;

    // Leaves the current control status and enters the new one; an unknown status, old or
    // new, refuses the switch.
    void switchControlStatus(int newStatus);
    int controlStatus() const { return _controlStatus; }
    CEntity* owner() const { return _owner; }
    int kind() const { return _kind; }

private:
    CEntity* _owner;
    int _kind;
    int _controlStatus = UNCONTROLLED;
};
