/*
 * Runs two separate paths, entity sounds and speech. Each frame updateListener takes the camera's
 * pose, centres the search region on it, gathers the entities there through the object index and
 * updates their sounds; this works only between startEntitySounds and stopEntitySounds, which
 * share the _running flag. Speech goes from queueWords through playQueuedWords to playBuiltPhrase,
 * or in through playFile, and is dropped while a recording plays back. The constructor installs
 * the scene reader, which answers the sounds' questions about entities and camera, unless another
 * reader is already set.
 */
#include "radio/PhraseKeywordRegistry.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/PhraseArgs.h"
#include "SoundUnit/PhraseBuilder.h"
#include "SoundUnit/SpeechManager.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/StringHelpers.h"

PhraseKeywordRegistry* thePhraseKeywordRegistry = nullptr;

namespace {
PhraseExpander* theExpander = nullptr;
}  // namespace

PhraseFunction::~PhraseFunction() = default;
PhraseVariable::~PhraseVariable() = default;
PhraseExpander::~PhraseExpander() = default;
PhraseExpander* phraseExpander() { return theExpander; }
void setPhraseExpander(PhraseExpander* expander) { theExpander = expander; }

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
        // Both outputs are zeroed before the cockpit check, so an entity without one reads as
        // stage 0 and ratio 0.
        stage = 0, ratio = 0.0f;
        if (!e || !e->cockpit()) return;
        stage = e->cockpit()->engine().afterburnerStage();
        ratio = e->cockpit()->engine().rpmRatio();
    }
    void kinematics(const CEntity* e, double t, float p[3], float v[3]) const override {
        MMotion* m = e ? e->motion() : nullptr;
        // Returns with p and v untouched, so the caller must fill them with a usable default
        // first.
        if (!m || !m->currentMotion()) return;
        const Vec3 pos = m->getPosition(SimTime(t)), vel = m->getVelocity(SimTime(t));
        p[0] = pos.x, p[1] = pos.y, p[2] = pos.z;
        v[0] = vel.x, v[1] = vel.y, v[2] = vel.z;
    }
    int soundGroup(const CEntity* e) const override {
        if (!e || !e->descriptor()) return 0;
        const EntityDescriptor& d = *e->descriptor();
        const int type = d.getIdentity().objectType;
        // Types 22 to 26 are told apart by kind, the others by the type itself: type 24 with kind
        // 3 gives group 3, type 10 gives 10.
        return type >= 22 && type <= 26 ? d.kind : type;
    }
    void cameraBehind(float p[3]) const override {
        if (!theCameraManager) return;
        Pose pose;
        theCameraManager->getCameraPlacement(pose, 0);
        Matrix4 r;
        r.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
        // The offset of 20 along negative y is in camera axes, so it is rotated first and only
        // then added to the camera's position.
        const Vec3 behind = transformPoint(Vec3(0.0f, -20.0f, 0.0f), r);
        p[0] = pose.position.x + behind.x, p[1] = pose.position.y + behind.y, p[2] = pose.position.z + behind.z;
    }
    double simTime() const override { return currentSimTime(); }
};
const SceneSoundReader sceneReader;

class InitAndPlaySound : public EntitySoundCommand {
public:
    void execute(CEntity* e) override {
        // No null check is needed here because SoundCollector lets through only entities that have
        // an engine sound.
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
        // The linear search keeps the first-seen order, at a cost that grows with the square of
        // the entity count.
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
    // Only its own reader is taken out; one installed before the constructor ran, or set in its
    // place later, stays.
    if (entitySoundReader() == &sceneReader) setEntitySoundReader(nullptr);
}

std::vector<CEntity*> PhraseKeywordRegistry::soundEntities(const SearchRegion& region) const {
    std::vector<CEntity*> out;
    soundEntities(region, out);
    return out;
}

void PhraseKeywordRegistry::soundEntities(const SearchRegion& region, std::vector<CEntity*>& out) const {
    // Emptied before the index check, so without an index the caller gets an empty list and not
    // the last frame's entities.
    out.clear();
    if (!theSimObjectIndex) return;
    SoundCollector collect(out);
    if (region.halfSize != 0.0) {
        SphereRecord query;
        query.radius = float(region.halfSize);
        query.worldCentre = region.centre;
        theSimObjectIndex->forEachMatching(query, collect);
    } else {
        theSimObjectIndex->forAll(collect);
    }
}

void PhraseKeywordRegistry::applyToEntities(EntitySoundCommand& command, const SearchRegion& region) {
    if (_running != 1) return;
    for (CEntity* e : soundEntities(region)) command.execute(e);
}

int PhraseKeywordRegistry::startEntitySounds() {
    if (_running == 1) return 1;
    // Must be set before applyToEntities, which does nothing unless _running is 1.
    _running = 1;
    InitAndPlaySound start;
    applyToEntities(start, SearchRegion());
    // This pass walks the entity registry, not the index, and only sets up sound ids. An entity
    // found here alone is not started by play.
    for (auto& [id, e] : EntityRegistry::instance())
        if (e && e->engineSound()) e->engineSound()->initEngineSoundId();
    return 1;
}

void PhraseKeywordRegistry::stopEntitySounds() {
    if (_running == 0) return;
    StopAllSounds stop;
    applyToEntities(stop, SearchRegion());
    // Cleared last, because applyToEntities would otherwise return at once and no sound would be
    // stopped.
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
    // The centre has to move first, or the search would use the last frame's camera position.
    soundEntities(_region, _heard);
    if (theSpeechManager) {
        Matrix4 r;
        // The same rotation as in cameraBehind, yaw negated; change both together, or the point
        // behind the camera no longer fits the listener.
        r.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
        const Vec3& p = pose.position;
        theSpeechManager->setListener(p.x, p.y, p.z, r(1, 0), r(1, 1), r(1, 2), r(2, 0), r(2, 1), r(2, 2));
        theSpeechManager->setListenerVelocity(velocity.x, velocity.y, velocity.z);
        theSpeechManager->setInsideView(theCameraManager && theCameraManager->isCockpitView(0));
    }
    for (CEntity* e : _heard) e->engineSound()->update(simTime);
    if (theSpeechManager) theSpeechManager->endFrame();
    AircraftEngineSound::latchInsideView();
}

bool PhraseKeywordRegistry::playingBack() {
    return theSimGameEventHandler && theSimGameEventHandler->playingBack();
}

void PhraseKeywordRegistry::announce(const std::string& wave, int slot) {
    if (theSimGameEventHandler) theSimGameEventHandler->notifyListeners(SpeechAnnouncementRecord(wave, slot));
}

uint32_t PhraseKeywordRegistry::playFile(const std::string& path, int reserved, int slot) {
    // Checked before anything is stored, so lastFile keeps the earlier path during playback.
    // Otherwise the announcement goes out even when there is no speech manager and the result is
    // 0.
    if (playingBack()) return 0;
    _lastFile = path;
    announce(path, slot);
    return theSpeechManager ? theSpeechManager->playSpeechFile(path, reserved, slot) : 0;
}

void PhraseKeywordRegistry::registerFunction(const std::string& name, PhraseFunction* handler) {
    _functions[toUpperCopy(name)] = handler;
}

void PhraseKeywordRegistry::registerVariable(const std::string& name, PhraseVariable* handler) {
    _variables[toUpperCopy(name)] = handler;
}

std::string& PhraseKeywordRegistry::callFunction(std::string& result, CEntity* speaker, const std::string& name,
                                                 const std::vector<std::string>& args) {
    // Lookups upper-case the name just as registration does, so "get_var" finds GET_VAR. A handler
    // registered as null counts as missing.
    auto it = _functions.find(toUpperCopy(name));
    if (it == _functions.end() || !it->second) {
        result.clear();
        return result;
    }
    return it->second->call(result, speaker, args);
}

std::string& PhraseKeywordRegistry::evaluateVariable(std::string& result, CEntity* speaker, const std::string& name) {
    auto it = _variables.find(toUpperCopy(name));
    if (it == _variables.end() || !it->second) {
        result.clear();
        return result;
    }
    return it->second->evaluate(result, speaker);
}

int PhraseKeywordRegistry::queueWords(const std::string& text) {
    if (!_queued) _queued = std::make_unique<PhraseArgs>();
    size_t at = 0;
    while (at < text.size()) {
        // Runs of blanks yield no empty words: "CLOSE  RANGE " adds CLOSE and RANGE, then the
        // search finds only a blank and stops. Other white space stays inside a word.
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        _queued->addText(text.substr(start, end - start));
        at = end;
    }
    return 0;
}

int PhraseKeywordRegistry::playQueuedWords(const char* templateKey, std::string& textOut, const std::string& voicePrefix) {
    if (!_queued) _queued = std::make_unique<PhraseArgs>();
    PhraseBuilder builder;
    if (templateKey) {
        builder.build(templateKey, *_queued);
    } else {
        for (int i = 0; i < _queued->textCount; ++i) builder.addParticle(_queued->texts[i]);
    }
    // Taken before playing, so the caller gets the text even while a recording plays back; the
    // queue is emptied in that case too.
    textOut = builder.text();
    const int result = playBuiltPhrase(builder, voicePrefix, 0);
    _queued->clear();
    return result;
}

int PhraseKeywordRegistry::playBuiltPhrase(const PhraseBuilder& phrase, const std::string& voicePrefix, int slot) {
    if (playingBack()) return 0;
    // The announcements for the whole phrase go out first, then playPhrase is called once for all
    // its particles.
    for (int i = 0; i < phrase.count(); ++i) announce(voicePrefix + phrase.particle(i), slot);
    return theSpeechManager ? int(theSpeechManager->playPhrase(phrase, voicePrefix, slot)) : 0;
}
