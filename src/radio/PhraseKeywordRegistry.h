#pragma once
// The game-wide word player and sound listener: keeps the 3D listener on the camera every frame
// and starts and stops the entities' sounds at mission start and end.
#include <string>

class PhraseKeywordRegistry {
public:
    // halfSize: the listener search cube, [Sound] "SearchCube" in metres.
    explicit PhraseKeywordRegistry(double halfSize);
    ~PhraseKeywordRegistry();
    PhraseKeywordRegistry(const PhraseKeywordRegistry&) = delete;
    PhraseKeywordRegistry& operator=(const PhraseKeywordRegistry&) = delete;

    int startEntitySounds();
    void stopEntitySounds();
    // Per frame, only between start and stop.
    void updateListener(double simTime);

    // Plays a wave file through the radio voice (the mission messages); the argument goes with it.
    bool playFile(const std::string& path, int flags, int argument);
    const std::string& lastFile() const { return _lastFile; }
    bool isRunning() const { return _running != 0; }
    double halfSize() const { return _halfSize; }

private:
    double _halfSize;
    int _running = 0;
    std::string _lastFile;
};

extern PhraseKeywordRegistry* thePhraseKeywordRegistry;
