#pragma once
// The recording device's vertices, for tests that check what a draw was given.
#include <cstdint>
#include <vector>

namespace plat::d3d {

struct RecordedVertex {
    float x, y, z;
    uint32_t diffuse;
};
// While on, each draw keeps its vertices' positions and diffuse colours until the recorded
// lines are cleared (off by default: long recordings would hold every vertex).
void keepRecordedVertices(bool on);
const std::vector<std::vector<RecordedVertex>>& recordedDraws();
// While off, nothing is written down (on by default): a benchmark then measures the drawing
// without the recorder's own work and allocations.
void keepRecordedLines(bool on);

}  // namespace plat::d3d
