#pragma once
// Loads a mission library, initialises it, asks it for characters by name and keeps the
// global character. The characters belong to the library.
#include <string>

class MissionDllCharacter;
struct MissionName;

class MissionDllLoader {
public:
    MissionDllLoader() = default;
    ~MissionDllLoader();
    MissionDllLoader(const MissionDllLoader&) = delete;
    MissionDllLoader& operator=(const MissionDllLoader&) = delete;

    // True when the library loaded, its init returned true and getCharacterInterface was
    // found; the global character may still be null.
    bool load(const std::string& path);
    // Frees the library and forgets the global character (without calling it). The release
    // hook runs first: it drops whatever would still call into the library.
    void unload();
    using ReleaseHook = void (*)();
    static void setReleaseHook(ReleaseHook hook);
    bool isLoaded() const { return _loaded; }
    // Null when not loaded or the library has no character of that name.
    MissionDllCharacter* getCharacter(const std::string& name) const;
    MissionDllCharacter* globalCharacter() const { return _globalCharacter; }
    void attachGlobalCharacter();
    void startGlobalCharacter();
    void endGlobalCharacter();
    bool stopGlobalCharacter();
    bool restartGlobalCharacter();

private:
    // The library's export exactly as it is declared there: a call through another type is
    // undefined (the sanitizer's function check stops it).
    using GetCharacterFn = MissionDllCharacter* (*)(const MissionName*);
    void* _module = nullptr;
    bool _loaded = false;
    GetCharacterFn _getCharacter = nullptr;
    MissionDllCharacter* _globalCharacter = nullptr;
};
