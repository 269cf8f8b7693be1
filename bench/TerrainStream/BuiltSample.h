#pragma once
// The sample terrain's database built once for every benchmark of the program: building it (its
// ground images encoded) takes longer than a smoke pass of all of them, and each fixture took it
// anew.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CtmWriter.h"
#include "TerrainDescription.h"

struct BuiltSample {
    TerrainDescription description;
    CtmFile file;
};

inline const BuiltSample& builtSample() {
    static const BuiltSample s = [] {
        BuiltSample b;
        std::string error;
        if (!loadTerrainDescription(VEXA_SOURCE_DIR "/data/terrain/LasVegas.terrain", b.description, error) ||
            !buildTerrainCtm(b.description, b.file, error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
        return b;
    }();
    return s;
}
