#pragma once
// The binary interface between the program and a mission library (a Linux shared library in
// Resource\Missions\Dlls). A library exports
//   extern "C" bool init();
//   extern "C" MissionDllCharacter* getCharacterInterface(const MissionName* name);
//   extern "C" int32_t vexaMissionAbiVersion();   (optional; kMissionAbiVersion when present)
// Characters belong to the library: the program never deletes one, so the class has exactly
// these six virtual slots, in this order, and no destructor slot.
#include <cstdint>

struct MissionName {
    const char* text;  // valid during the call only
    int32_t length;
};

inline constexpr int32_t kMissionAbiVersion = 1;

class MissionDllCharacter {
public:
    // The packed entity id (0 for the global character).
    virtual void attach(uint32_t entityHandle) = 0;
    virtual void start() = 0;
    virtual int32_t notify(int32_t value) = 0;
    virtual void stop() = 0;
    virtual void restart() = 0;
    virtual void end() = 0;

protected:
    MissionDllCharacter() = default;
    MissionDllCharacter(const MissionDllCharacter&) = default;
    MissionDllCharacter& operator=(const MissionDllCharacter&) = default;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
    ~MissionDllCharacter() = default;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
};
