#include "radio/PhraseKeywordRegistry.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/SpeechManager.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimObjectIndex.h"
#include "mission/MissionLoader.h"

PhraseKeywordRegistry* thePhraseKeywordRegistry = nullptr;

namespace {
// The sounds' view of the live entities and the camera.
class SceneSoundReader : public EntitySoundReader {
public:
    int motionType(const CEntity* e) const override {
        MMotion* m = e ? e->motion() : nullptr;
        return m && m->currentMotion() ? m->currentMotionType() : -1;
    }
    bool hasCockpit(const CEntity* e) const override { return e && e->cockpit(); }
    bool isPlayer(const CEntity* e) const override { return e && e == playerEntity; }
    void engineState(const CEntity* e, int& stage, float& ratio) const override {
        stage = 0, ratio = 0.0f;
        if (!e || !e->cockpit()) return;
        stage = e->cockpit()->engine().afterburnerStage();
        ratio = e->cockpit()->engine().rpmRatio();
    }
    void kinematics(const CEntity* e, double t, float p[3], float v[3]) const override {
        MMotion* m = e ? e->motion() : nullptr;
        if (!m || !m->currentMotion()) return;
        const Vec3 pos = m->getPosition(SimTime(t)), vel = m->getVelocity(SimTime(t));
        p[0] = pos.x, p[1] = pos.y, p[2] = pos.z;
        v[0] = vel.x, v[1] = vel.y, v[2] = vel.z;
    }
    int soundGroup(const CEntity* e) const override {
        if (!e || !e->descriptor()) return 0;
        const EntityDescriptor& d = *e->descriptor();
        const int type = d.getIdentity().objectType;
        return type >= 22 && type <= 26 ? d.kind : type;
    }
    void cameraBehind(float p[3]) const override {
        if (!theCameraManager) return;
        Pose pose;
        theCameraManager->getCameraPlacement(pose, 0);
        Matrix4 r;
        r.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
        const Vec3 behind = transformPoint(Vec3(0.0f, -20.0f, 0.0f), r);
        p[0] = pose.position.x + behind.x, p[1] = pose.position.y + behind.y, p[2] = pose.position.z + behind.z;
    }
    double simTime() const override { return currentSimTime(); }
};
const SceneSoundReader sceneReader;

class InitAndPlaySound : public EntitySoundCommand {
public:
    void execute(CEntity* e) override {
        e->engineSound()->initEngineSoundId();
        e->engineSound()->play(0);
    }
    const char* name() const override { return "CmdInitAndPlaySound"; }
};

class StopAllSounds : public EntitySoundCommand {
public:
    void execute(CEntity* e) override { e->engineSound()->stopAll(); }
    const char* name() const override { return "CmdStopAllSounds"; }
};

// Keeps the entities with a sound component, each once.
class SoundCollector : public SimObjectVisitor {
public:
    explicit SoundCollector(std::vector<CEntity*>& out) : _out(out) {}
    void start() override {}
    void add(CEntity* e) override {
        if (!e || !e->engineSound()) return;
        for (CEntity* known : _out)
            if (known == e) return;
        _out.push_back(e);
    }

private:
    std::vector<CEntity*>& _out;
};
}  // namespace

EntitySoundCommand::~EntitySoundCommand() = default;

PhraseKeywordRegistry::PhraseKeywordRegistry(double halfSize) {
    _region.halfSize = halfSize;
    if (!entitySoundReader()) setEntitySoundReader(&sceneReader);
}

PhraseKeywordRegistry::~PhraseKeywordRegistry() {
    if (entitySoundReader() == &sceneReader) setEntitySoundReader(nullptr);
}

std::vector<CEntity*> PhraseKeywordRegistry::soundEntities(const SearchRegion& region) const {
    std::vector<CEntity*> out;
    if (!theSimObjectIndex) return out;
    SoundCollector collect(out);
    if (region.halfSize != 0.0) {
        SphereRecord query;
        query.radius = float(region.halfSize);
        query.worldCentre = region.centre;
        theSimObjectIndex->forEachMatching(query, collect);
    } else {
        theSimObjectIndex->forAll(collect);
    }
    return out;
}

void PhraseKeywordRegistry::applyToEntities(EntitySoundCommand& command, const SearchRegion& region) {
    if (_running != 1) return;
    for (CEntity* e : soundEntities(region)) command.execute(e);
}

int PhraseKeywordRegistry::startEntitySounds() {
    if (_running == 1) return 1;
    _running = 1;
    InitAndPlaySound start;
    applyToEntities(start, SearchRegion());
    for (auto& [id, e] : EntityRegistry::instance())
        if (e && e->engineSound()) e->engineSound()->initEngineSoundId();
    return 1;
}

void PhraseKeywordRegistry::stopEntitySounds() {
    if (_running == 0) return;
    StopAllSounds stop;
    applyToEntities(stop, SearchRegion());
    _running = 0;
}

void PhraseKeywordRegistry::updateListener(double simTime) {
    if (_running != 1) return;
    Pose pose;
    Vec3 velocity;
    if (theCameraManager) {
        theCameraManager->getCameraPlacement(pose, 0);
        theCameraManager->getCameraVelocity(velocity, 0);
    }
    _region.centre = pose.position;
    const std::vector<CEntity*> heard = soundEntities(_region);
    if (theSpeechManager) {
        Matrix4 r;
        r.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
        const Vec3& p = pose.position;
        theSpeechManager->setListener(p.x, p.y, p.z, r(1, 0), r(1, 1), r(1, 2), r(2, 0), r(2, 1), r(2, 2));
        theSpeechManager->setListenerVelocity(velocity.x, velocity.y, velocity.z);
        theSpeechManager->setInsideView(theCameraManager && theCameraManager->isCockpitView(0));
    }
    for (CEntity* e : heard) e->engineSound()->update(simTime);
    if (theSpeechManager) theSpeechManager->endFrame();
    AircraftEngineSound::latchInsideView();
}

bool PhraseKeywordRegistry::playFile(const std::string& path, int reserved, int slot) {
    _lastFile = path;
    return theSpeechManager && theSpeechManager->playSpeechFile(path, reserved, slot) != 0;
}
