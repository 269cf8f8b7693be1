/*
 * Finds the ground height and normal at a point of a terrain block, and builds the index data for
 * drawing regular grids. blockHeight picks the block's form (regular grid, irregular mesh or bare
 * corners) and tries its triangles in turn with triangleHeight until one holds the point. The
 * sub-block accessors decode the packed bytes in place without range checks, so callers must pass
 * prepared data and valid indices. Nothing is kept between calls; results go into the caller's
 * variables and arrays.
 */
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"

#include <algorithm>
#include <cmath>

#include "TerrainStream/DEMprepAction.h"
#include "platform/le.h"

bool triangleHeight(const TerrainVertex& a, const TerrainVertex& b, const TerrainVertex& c, float x, float z,
                    float& height, float normal[3]) {
    const double ex0 = double(b.x) - a.x, ez0 = double(b.z) - a.z;
    const double ex1 = double(c.x) - b.x, ez1 = double(c.z) - b.z;
    const double ex2 = double(a.x) - c.x, ez2 = double(a.z) - c.z;
    // Each value tells which side of one edge the point is on, seen from above. All of one sign
    // means inside for either winding, and zero counts for both, so a point on a shared edge
    // belongs to both triangles.
    const double s0 = ex0 * (double(z) - a.z) - ez0 * (double(x) - a.x);
    const double s1 = ex1 * (double(z) - b.z) - ez1 * (double(x) - b.x);
    const double s2 = ex2 * (double(z) - c.z) - ez2 * (double(x) - c.x);
    const bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    if (!inside) return false;
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle with no area in plan can pass the side test, so it is turned away here before the
    // division by ny. The outputs are untouched on every false return.
    if (len == 0.0 || ny == 0.0) return false;
    // Winding does not matter to the height; the normal always points up.
    if (ny < 0) nx = -nx, ny = -ny, nz = -nz;
    nx /= len, ny /= len, nz /= len;
    // Solves the plane for height. With a (0, 10, 0), b (100, 20, 0), c (0, 10, -100) and the
    // point (50, -25), nx / ny is -0.1, giving 10 + 5 = 15.
    height = float(a.y - (nx * (double(x) - a.x) + nz * (double(z) - a.z)) / ny);
    if (normal) {
        normal[0] = float(-nx);
        normal[1] = float(-nz);
        normal[2] = float(ny);
    }
    return true;
}

bool ElevationSubBlock::damaged() const { return p_ && p_[0] == kDamagedSubBlock; }

// Byte 0 holds the block's kind, so the 16-bit heights start at byte 1: vertex 10 is at byte 21.
// The cast restores the sign of heights below zero.
int16_t ElevationSubBlock::gridHeight(int v) const { return int16_t(plat::le::get16(p_ + 1 + 2 * v)); }

// The 32-bit value at byte 14 is the offset from the block's start to 3-byte records, each a grid
// vertex number followed by a 16-bit height.
int ElevationSubBlock::vertexNumber(int i) const { return p_[plat::le::get32(p_ + 14) + 3 * uint32_t(i)]; }

int16_t ElevationSubBlock::vertexHeight(int i) const {
    return int16_t(plat::le::get16(p_ + plat::le::get32(p_ + 14) + 3 * uint32_t(i) + 1));
}

// Triangle lists lie one after another by level, so the counts of the lower levels are summed to
// find the start. Neighbouring levels with equal counts share one list: with counts 2, 8, 8,
// levels 2 and 3 both start at triangle 2.
const uint8_t* ElevationSubBlock::triangle(int level, int t) const {
    int first = 0;
    for (int k = 1; k < level; ++k) {
        if (p_[k + 7] == p_[k + 8]) break;
        first += p_[k + 7];
    }
    return p_ + plat::le::get32(p_ + 18) + 3 * uint32_t(first + t);
}

namespace {

bool cornersHeight(const float corners[4], int s, float x, float z, float& height, float normal[3]) {
    const TerrainVertex nw{0, corners[0], 0}, ne{float(s), corners[1], 0}, sw{0, corners[2], float(-s)},
        se{float(s), corners[3], float(-s)};
    if (triangleHeight(nw, ne, sw, x, z, height, normal)) return true;
    if (triangleHeight(se, sw, ne, x, z, height, normal)) return true;
    // Outside both triangles the answer is the middle of their shared diagonal: corners 10, 20,
    // 30, 40 give 25.
    height = (ne.y + sw.y) * 0.5f;
    return false;
}

}  // namespace

bool blockHeight(const void* data, int level, int blockSize, const float corners[4], float x, float z, float& height,
                 float normal[3]) {
    const ElevationSubBlock sub(data);
    const int s = blockSize;
    bool found = false;
    // The level plays no part for a regular grid; all 64 cells are candidates at any level.
    if (sub.regular()) {
        // The 8 x 8 cells, each split along its north-east to south-west diagonal.
        auto vertex = [&](int v) { return TerrainVertex{gridX(v, s), float(sub.gridHeight(v)), gridZ(v, s)}; };
        for (int i = 0; i < 8 && !found; ++i) {
            // A cell's triangles hold only points of its box: the others are passed over in list order.
            if (z > gridZ(9 * i, s) || z < gridZ(9 * i + 9, s)) continue;
            for (int j = 0; j < 8 && !found; ++j) {
                const int a = 9 * i + j;
                if (x < gridX(a, s) || x > gridX(a + 1, s)) continue;
                found = triangleHeight(vertex(a), vertex(a + 1), vertex(a + 9), x, z, height, normal) ||
                        triangleHeight(vertex(a + 1), vertex(a + 10), vertex(a + 9), x, z, height, normal);
            }
        }
        if (!found) height = (sub.gridHeight(1) + sub.gridHeight(9)) * 0.5f;
    } else if (sub.irregular() && level > 0) {
        const int m = std::min(level, 6);
        const int n = sub.vertexCount(m);
        auto vertex = [&](int i) {
            const int v = sub.vertexNumber(i);
            return TerrainVertex{gridX(v, s), float(sub.vertexHeight(i)), gridZ(v, s)};
        };
        // Four records are taken as the corners in cornersHeight's order, and five as a fan around
        // record 4; neither case reads the stored triangle list.
        if (n == 4) {
            const float c[4] = {vertex(0).y, vertex(1).y, vertex(2).y, vertex(3).y};
            found = cornersHeight(c, s, x, z, height, normal);
        } else if (n == 5) {
            static const int fan[4][3] = {{4, 2, 0}, {4, 0, 1}, {4, 1, 3}, {4, 3, 2}};
            for (const auto& t : fan)
                if (!found) found = triangleHeight(vertex(t[0]), vertex(t[1]), vertex(t[2]), x, z, height, normal);
            if (!found) height = (vertex(2).y + vertex(0).y) * 0.5f;
        } else {
            const int count = sub.triangleCount(m);
            for (int t = 0; t < count && !found; ++t) {
                const uint8_t* tri = sub.triangle(m, t);
                // Triangle entries index the mesh's vertex records, not grid vertex numbers;
                // vertex() makes that second step.
                found = triangleHeight(vertex(tri[0]), vertex(tri[1]), vertex(tri[2]), x, z, height, normal);
            }
            if (!found) {
                if (count > 0) {
                    const uint8_t* tri = sub.triangle(m, 0);
                    height = (vertex(tri[1]).y + vertex(tri[2]).y) * 0.5f;
                } else {
                    // A level without triangles has no vertex pair to average, so the height is 0
                    // and the result false.
                    height = 0.0f;
                }
            }
        }
    } else {
        found = cornersHeight(corners, s, x, z, height, normal);
    }
    // The third component is up, so this is the normal of level ground.
    if (!found && normal) normal[0] = 0, normal[1] = 0, normal[2] = 1;
    return found;
}

int edgeDetail(const void* data, int meshLevel) {
    const ElevationSubBlock sub(data);
    if (meshLevel <= 0 || !sub.present()) return 0;
    // Each two levels double the cells: 1 gives 1, 2 and 3 give 2, 4 and 5 give 4, and 6 gives 8.
    if (sub.regular()) return 1 << (std::min(meshLevel, 6) / 2);
    if (sub.irregular()) return sub.vertexCount(std::clamp(meshLevel, 1, 6)) > 5 ? 8 : 1;
    return 0;
}

// Only the moved edge vertices are written, so the caller must fill source beforehand, each entry
// with its own index.
void fitGridEdges(int cells, const int detail[4], int* source) {
    const int row = cells + 1;
    auto at = [&](int side, int k) {
        switch (side) {
            case 0: return k;
            case 1: return cells * row + k;
            case 2: return k * row;
            default: return k * row + cells;
        }
    };
    for (int side = 0; side < 4; ++side) {
        if (detail[side] < 0 || detail[side] >= cells) continue;
        // Detail 0 acts like 1, one straight segment. With 8 cells and detail 2 the step is 4, so
        // vertices 1 to 3 move to 0 and 5 to 7 move to 4, while the corners stay.
        const int step = cells / std::max(detail[side], 1);
        for (int k = 0; k <= cells; ++k)
            if (k % step != 0) source[at(side, k)] = at(side, k / step * step);
    }
}

uint32_t gridTriangles(int cells, uint16_t* indices) {
    uint32_t count = 0;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            // Indices are 16-bit, which limits the grid to 255 cells a side. The first of 8 x 8
            // cells gives 0, 1, 9 and 1, 10, 9, the same split blockHeight tests.
            const uint16_t a = uint16_t(i * (cells + 1) + j), b = uint16_t(a + 1), c = uint16_t(a + cells + 1),
                           d = uint16_t(a + cells + 2);
            const uint16_t tri[6] = {a, b, c, b, d, c};
            std::copy(tri, tri + 6, indices + count);
            count += 6;
        }
    return count;
}
