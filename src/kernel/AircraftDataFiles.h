#pragma once
// The flight model's readable aircraft data: the scrambled "*gen.skp" sources of the aircraft
// database folder ([Path] "AircraftDb_Path") unscrambled into ".dat" files beside them.

// The fifteen source and target names, in the order they are processed.
struct AircraftDataFilePair {
    const char* source;
    const char* target;
};
inline constexpr int kAircraftDataFileCount = 15;
extern const AircraftDataFilePair kAircraftDataFiles[kAircraftDataFileCount];

// True when all fifteen targets were written; stops at the first pair that cannot be
// opened (targets already written stay).
bool prepareAircraftDataFiles();
