#pragma once
// Terrain types by ground position: one binary space-partition tree per type (up to 30), read
// from a terrain type file. The trees are one process-wide set: loading replaces them,
// clearing frees them. Main thread only.
#include <cstddef>
#include <cstdint>

constexpr int kTerrainTypeTrees = 30;
// Deeper trees are refused: the reader keeps its own stack and must stay bounded.
constexpr int kTerrainTypeMaxDepth = 1024;

// Reads the file; false when it does not open, its key or version differ, or a tree is cut
// short or too deep (the trees read before that one are kept). The set counts as loaded once
// the trees were reached, also when one of them failed.
bool loadTerrainTypes(const char* fileName);
// The same over bytes in memory (the file reader and the fuzz target use it).
bool loadTerrainTypesFromMemory(const uint8_t* data, size_t size);
// Frees every tree and marks the set as not loaded.
void clearTerrainTypes();
bool terrainTypesLoaded();
// Whether (x, z) lies in a region of the type. Sets *out to the answer (0 for type 0, which is
// everywhere); false when no set is loaded or the type has no tree.
bool queryTerrainType(int type, int* out, double x, double z);
// Nodes held by the tree of one index (0 when it has none); for tests and statistics.
size_t terrainTypeNodeCount(int tree);
