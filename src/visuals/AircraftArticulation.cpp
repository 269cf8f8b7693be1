/*
 * Answers, for one numbered part of an aircraft model at a time, whether it is drawn, where it
 * sits and by what angle it turns. channelValues picks a rule by part code: rotor, radar and
 * canopy codes read this object's own fields, while codes without a rule go to the owner's motion
 * component. For the player's aircraft it also asks the registered camera call, so that pilot and
 * canopy vanish in the views that need it. Separately it owns a list of attached parts, which the
 * destructor frees. refreshCanopyPositions has to run before the canopy codes have pivots from the
 * model.
 */
#include "visuals/AircraftArticulation.h"

#include <new>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "kernel/EntityDescriptor.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityVisualSettings.h"
#include "SimUnit/SimulationClock.h"
#include "kernel/AngleDegrees.h"
#include "visuals/GraphicObject.h"

namespace {

float radians(float degrees) { return AngleDegrees(degrees).toRadians().value(); }

double clockNow() { return theSimulationClock ? theSimulationClock->getTime() : 0.0; }

bool (*playerCameraCall)(int& type, bool& cockpitView) = nullptr;

// Before a call is registered this answers false and leaves both arguments as the caller set them,
// so callers initialise them first.
bool playerCamera(int& type, bool& cockpitView) { return playerCameraCall && playerCameraCall(type, cockpitView); }

}  // namespace

void registerPlayerCamera(bool (*call)(int& type, bool& cockpitView)) { playerCameraCall = call; }

// A virtual call from a destructor reaches this class's own clearAttachedParts, even when a
// derived class overrides it.
AircraftArticulation::~AircraftArticulation() { clearAttachedParts(); }

// An owner without a motion component counts as standing still, as does a missing owner.
float AircraftArticulation::rotorSpeed() const {
    MMotion* m = owner() ? owner()->motion() : nullptr;
    return m && entityComponents.motion.isMoving(*m, SimTime(clockNow())) ? 20.0f : 0.0f;
}

void AircraftArticulation::refreshCanopyPositions() {
    // Set before the model is looked up, so pilot and canopy come back even when the owner has no
    // intact model. The positions then keep their earlier values.
    pilotAboard = canopyPresent = 1;
    const EntityVisualSettings* vs = owner() ? owner()->visualSettings() : nullptr;
    const GraphicObject* g = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
    if (!g) return;
    bool front = false, rear = false;
    for (const auto& s : g->subparts()) {
        // The flags make the first subpart of each code win; later ones with the same code are
        // passed over.
        if (!front && s->code() == 104) canopyPosition = s->pivot, front = true;
        if (!rear && s->code() == 105) rearCanopyPosition = s->pivot, rear = true;
    }
}

void AircraftArticulation::channelValues(double time, int code, int& visible, Vec3& position, ChannelValues& values,
                                         int& extra) {
    extra = 0;
    CEntity* self = owner();
    MMotion* motion = self ? self->motion() : nullptr;
    const MotionComponentRow& motions = entityComponents.motion;
    // Radar, rotors and parameter 17 follow the simulation clock, while the motion requests use
    // the time the caller passed in.
    const double now = clockNow();
    const bool player = self && self->descriptor() && self->descriptor()->id == playerEntityId;
    // A motion request answers shown and the angle in the second word of its attitude.
    auto request = [&](int id) {
        // Without a motion component the request changes neither visible nor position and answers
        // an angle of 0.
        float attitude[3] = {0, 0, 0};
        if (motion) motions.request(*motion, SimTime(time), id, &visible, &position, attitude);
        return attitude[1];
    };
    switch (code) {
        case 26:
            request(26);
            values.push(0.0f);
            return;
        case 33: case 34:
            if (player) {
                int type = 0;
                bool cockpitView = false;
                // Only the player's own aircraft can lose these parts here. A missing pilot hides
                // them without asking the camera.
                if (pilotAboard == 0 || (playerCamera(type, cockpitView) && cockpitView)) visible = 0;
            }
            values.push(0.0f);
            return;
        case 36: values.push(radians(stepRadar(radarAngle, radarLastStep, now))); return;
        case 40: case 41: case 42: case 43: {
            const float s = rotorSpeed();
            visible = s != 0.0f;
            // The angle advances by call and not by elapsed time, and the four codes share it.
            // From 0 it goes 20, 40 up to 360; the next step gives 380, which starts again at 0.
            rotorAngle += s;
            if (rotorAngle > 360.0f) rotorAngle = 0.0f;
            values.push(radians(rotorAngle));
            return;
        }
        case 44: case 45: case 46: case 47:
            // The counterpart of codes 40 to 43: both test the same speed, so one group shows
            // while the other is hidden.
            visible = rotorSpeed() == 0.0f;
            values.push(0.0f);
            return;
        case 77: case 78: case 102: case 79: case 80: case 103:
            if (motion && motions.flies(*motion)) {
                // addNearParts stores extra in the part's display entry. When the motion does not
                // fly, no angle is pushed and the part keeps its stored attitude.
                extra = int(motions.parameter(*motion, 17, SimTime(now)));
                const bool left = code == 77 || code == 78 || code == 102;
                values.push(request(left ? 102 : 103));
            }
            return;
        case 81: case 82: case 83: case 84: {
            const int p = motion ? int(motions.parameter(*motion, 17, SimTime(now))) : 0;
            // The ranges split all values of p without gap or overlap, so exactly one of the four
            // parts shows. For example 65 shows code 82, 105 shows 83, 90 shows 84, and 0, the
            // value without a motion component, shows 81. A changed limit must be changed in the
            // neighbouring range too.
            if (code == 81) visible = p > 115 || p <= 60;
            else if (code == 82) visible = (p > 110 && p <= 115) || (p > 60 && p <= 70);
            else if (code == 83) visible = (p > 100 && p <= 110) || (p > 70 && p <= 85);
            else visible = p > 85 && p <= 100;
            values.push(0.0f);
            return;
        }
        case 104: case 105: {
            int type = 0;
            bool cockpitView = false;
            if (player && playerCamera(type, cockpitView)) {
                MCockpit* cockpit = self->cockpit();
                // The canopy is hidden only for these two camera types, and only while the cockpit
                // component reports its view active. No angle is needed then, because addNearParts
                // drops a hidden part before reading the values.
                if ((type == 6 || type == 2) && cockpit && entityComponents.cockpit.viewActive(*cockpit)) {
                    visible = 0;
                    return;
                }
            }
            position = code == 104 ? canopyPosition : rearCanopyPosition;
            visible = canopyPresent;
            values.push(0.0f);
            return;
        }
        default:
            // Codes 91 to 100, the tanker's pilot director lights, show what its refuelling
            // component lights for the receiver's offset (101 stays dark); codes 27 to 105
            // without a rule of their own and every other code take the flight model's answer.
            if (code >= 91 && code <= 101) {
                const MCockpit* cockpit = self ? self->cockpit() : nullptr;
                visible = cockpit && entityComponents.cockpit.directorLight(*cockpit, code) ? 1 : 0;
                return;
            }
            values.push(request(code));
            return;
    }
}

void AircraftArticulation::addAttachedPart(GraphicObject* model, const Pose& pose, int flag) {
    pushAttachedPart(new AttachedPart{model, pose, flag});
}

// The list takes ownership: the part must come from new and may be in the list only once, since
// clearAttachedParts deletes each entry.
void AircraftArticulation::pushAttachedPart(AttachedPart* part) { _attached.push_back(part); }

AttachedPart* AircraftArticulation::attachedPartAt(int index) const {
    return index >= 0 && index < int(_attached.size()) ? _attached[size_t(index)] : nullptr;
}

void AircraftArticulation::clearAttachedParts() {
    // Only the holders are deleted; the models they point to belong to someone else.
    for (AttachedPart* p : _attached) delete p;
    _attached.clear();
}

void AircraftArticulation::eraseAttachedPart(int index) {
    if (_attached.empty()) return;
    // A negative index erases the first part, while one past the end does nothing. The parts
    // behind the erased one move down by one index.
    if (index < 0) index = 0;
    if (index >= int(_attached.size())) return;
    delete _attached[size_t(index)];
    _attached.erase(_attached.begin() + index);
}

namespace {
// The aircraft kind builds its articulation through this row.
[[maybe_unused]] const bool aircraftArticulationRowFilled =
    (entityComponents.makeAircraftArticulation = [](CEntity* owner) -> Articulation* {
        // A failed allocation gives null instead of an exception, so whoever calls through the row
        // has to test the result.
        return new (std::nothrow) AircraftArticulation(owner);
    },
     true);
}  // namespace
