#pragma once
// The articulation of a controlled aircraft: its surfaces, gear, canopy, rotors and engines from
// its flight model, and the parts fixed to its airframe (rocket pods).
#include <vector>

#include "kernel/Pose.h"
#include "visuals/Articulation.h"

class GraphicObject;

// The camera of the player's first window as the player's aircraft model asks it: its type and
// whether it is a cockpit view. The camera manager's library registers the call beside the
// manager; it answers false while there is none.
void registerPlayerCamera(bool (*playerCamera)(int& type, bool& cockpitView));

// A model drawn as a fixed part of the aircraft, at a pose in the aircraft's model frame.
struct AttachedPart {
    GraphicObject* model = nullptr;
    Pose pose;
    int flag = 0;
};

class AircraftArticulation : public Articulation {
public:
    explicit AircraftArticulation(CEntity* owner) : Articulation(owner) {}
    ~AircraftArticulation() override;

    void channelValues(double time, int code, int& visible, Vec3& position, ChannelValues& values, int& extra) override;
    int attachedPartCount() const override { return int(_attached.size()); }

    virtual void addAttachedPart(GraphicObject* model, const Pose& pose, int flag);
    virtual void pushAttachedPart(AttachedPart* part);
    virtual AttachedPart* attachedPartAt(int index) const;
    virtual void clearAttachedParts();
    virtual void eraseAttachedPart(int index);

    // The canopy pivots from the owner's model; pilot and canopy aboard again.
    void refreshCanopyPositions();
    bool hasNoPilot() const { return pilotAboard == 0; }
    // 20 while the owner moves, else 0.
    float rotorSpeed() const;

    int pilotAboard = 1;
    float rotorAngle = 0.0f;
    int canopyPresent = 1;
    Vec3 canopyPosition, rearCanopyPosition;
    float radarAngle = 0.0f, radarLastStep = 0.0f;

private:
    std::vector<AttachedPart*> _attached;
};
