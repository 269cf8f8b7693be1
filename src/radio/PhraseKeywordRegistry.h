#pragma once
// The game-wide word player and sound listener: keeps the 3D listener on the camera every frame,
// drives the sound components of the entities near it and starts and stops the entities' sounds
// at mission start and end.
#include <string>
#include <vector>

#include "kernel/Vec3.h"

class CEntity;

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

    // Plays a wave file of the sound folder on a speech slot (the mission messages).
    bool playFile(const std::string& path, int reserved, int slot);
    const std::string& lastFile() const { return _lastFile; }
    bool isRunning() const { return _running != 0; }
    double halfSize() const { return _region.halfSize; }
    const SearchRegion& region() const { return _region; }

private:
    SearchRegion _region;
    int _running = 0;
    std::string _lastFile;
};

extern PhraseKeywordRegistry* thePhraseKeywordRegistry;
