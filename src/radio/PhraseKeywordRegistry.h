#pragma once
// The game-wide word player and sound listener: keeps the 3D listener on the camera every frame
// and starts and stops the entities' sounds at mission start and end.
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

    bool isRunning() const { return _running != 0; }
    double halfSize() const { return _halfSize; }

private:
    double _halfSize;
    int _running = 0;
};

extern PhraseKeywordRegistry* thePhraseKeywordRegistry;
