#pragma once
// The game-wide word player and sound listener: keeps the 3D listener on the camera every frame,
// drives the sound components of the entities near it and starts and stops the entities' sounds
// at mission start and end. It also holds the keyword tables of the radio's phrase template
// language and plays phrases word by word, announcing every wave it plays (game event 14).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimUnit/GameEventRecord.h"
#include "kernel/Vec3.h"

class CEntity;
class PhraseArgs;
class PhraseBuilder;

// A function keyword of the phrase template language: called with its arguments as written.
class PhraseFunction {
public:
    virtual ~PhraseFunction();
    virtual std::string& call(std::string& result, CEntity* speaker, const std::vector<std::string>& args) = 0;
};

// A variable keyword: its value for the speaking entity.
class PhraseVariable {
public:
    virtual ~PhraseVariable();
    virtual std::string& evaluate(std::string& result, CEntity* speaker) = 0;
};

// Expands a phrase text (a template or a phrase name) for a speaker; the handlers reach the
// expansion through the process-wide one.
class PhraseExpander {
public:
    virtual ~PhraseExpander();
    virtual void expand(std::string& out, const std::string& source, CEntity* speaker) = 0;
};
PhraseExpander* phraseExpander();
void setPhraseExpander(PhraseExpander* expander);

// Game event 14: a wave the word player starts, with its speech slot.
class SpeechAnnouncementRecord : public GameEventRecord {
public:
    static constexpr int kEventId = 14;
    SpeechAnnouncementRecord(const std::string& waveName, int speechSlot)
        : GameEventRecord(kEventId, nullptr), wave(waveName), slot(speechSlot) {}
    std::string wave;
    int slot;
};

// What runs on each entity of a region that has a sound component.
class EntitySoundCommand {
public:
    virtual ~EntitySoundCommand();
    virtual void execute(CEntity* entity) = 0;
    virtual const char* name() const = 0;
};

class PhraseKeywordRegistry {
public:
    // The cube round the camera whose entities are heard; half size 0 stands for every entity.
    struct SearchRegion {
        double halfSize = 0.0;
        Vec3 second;
        Vec3 centre;
    };

    // halfSize: the listener search cube, [Sound] "SearchCube" in metres.
    explicit PhraseKeywordRegistry(double halfSize);
    ~PhraseKeywordRegistry();
    PhraseKeywordRegistry(const PhraseKeywordRegistry&) = delete;
    PhraseKeywordRegistry& operator=(const PhraseKeywordRegistry&) = delete;

    // Mission start: every entity's engine sound starts; 1 (also when already running).
    int startEntitySounds();
    // Mission end: every entity's sounds stop.
    void stopEntitySounds();
    // Per frame, only between start and stop: listener on camera slot 0, the entities in the
    // cube updated, the speech manager's frame ended, the inside view latched.
    void updateListener(double simTime);
    // Runs the command on the entities of the region that have a sound component.
    void applyToEntities(EntitySoundCommand& command, const SearchRegion& region);
    // The entities of the region with a sound component, each once, in the index's order.
    std::vector<CEntity*> soundEntities(const SearchRegion& region) const;
    // The same into a list the caller keeps (emptied first), so that a frame allocates nothing.
    void soundEntities(const SearchRegion& region, std::vector<CEntity*>& out) const;

    // Plays a wave file of the sound folder on a speech slot (the mission messages), announced
    // first; the play handle, 0 while a recording plays back.
    uint32_t playFile(const std::string& path, int reserved, int slot);
    const std::string& lastFile() const { return _lastFile; }

    // Keyword tables: names are kept upper-cased; registering a name again replaces its handler.
    // The registry does not own the handlers.
    void registerFunction(const std::string& name, PhraseFunction* handler);
    void registerVariable(const std::string& name, PhraseVariable* handler);
    // A name without a handler leaves the result empty.
    std::string& callFunction(std::string& result, CEntity* speaker, const std::string& name,
                              const std::vector<std::string>& args);
    std::string& evaluateVariable(std::string& result, CEntity* speaker, const std::string& name);
    size_t functionCount() const { return _functions.size(); }
    size_t variableCount() const { return _variables.size(); }

    // Word player. Appends the text's words (split at blanks) to the next phrase; 0.
    int queueWords(const std::string& text);
    // Builds the queued words into a phrase (through the template of templateKey when one is
    // given, else one particle a word in order), copies its display text out, plays it on slot
    // 0 in the voice and empties the queue: the play result.
    int playQueuedWords(const char* templateKey, std::string& textOut, const std::string& voicePrefix);
    // Announces each wave (voice prefix + particle) and queues the phrase on the slot; 0 and
    // nothing heard while a recording plays back.
    int playBuiltPhrase(const PhraseBuilder& phrase, const std::string& voicePrefix, int slot);
    // The words waiting for the next phrase; null before the first queueing.
    const PhraseArgs* queuedWords() const { return _queued.get(); }
    bool isRunning() const { return _running != 0; }
    double halfSize() const { return _region.halfSize; }
    const SearchRegion& region() const { return _region; }

private:
    static bool playingBack();
    static void announce(const std::string& wave, int slot);

    SearchRegion _region;
    int _running = 0;
    std::string _lastFile;
    std::map<std::string, PhraseFunction*> _functions;
    std::map<std::string, PhraseVariable*> _variables;
    std::unique_ptr<PhraseArgs> _queued;
    std::vector<CEntity*> _heard;  // the frame's entities in the cube, kept between frames
};

extern PhraseKeywordRegistry* thePhraseKeywordRegistry;
