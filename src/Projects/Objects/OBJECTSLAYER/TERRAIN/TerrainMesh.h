#pragma once
// Block meshes of the CTM terrain and the triangle-exact height on them. Positions inside a
// block are offsets from its north-west corner: x 0..blockSize eastward, z 0..-blockSize
// southward. An elevation sub-block is either a regular 9 x 9 grid of heights or an irregular
// mesh of six detail levels over the grid's vertex numbers.
#include <cstdint>

struct TerrainVertex {
    float x, y, z;
};

// The plane of triangle (a, b, c) at (x, z) when the point lies in it (edges included):
// height and the normal outputs (-nx, -nz, ny) with ny up. False outside or for a vertical one.
bool triangleHeight(const TerrainVertex& a, const TerrainVertex& b, const TerrainVertex& c, float x, float z,
                    float& height, float normal[3]);

// Read access to one prepared elevation sub-block (offset fields set, damage marked).
class ElevationSubBlock {
public:
    explicit ElevationSubBlock(const void* data) : p_(static_cast<const uint8_t*>(data)) {}

    bool present() const { return p_ != nullptr; }
    // Marked unusable by the preparation: the block's fallback corners stand in.
    bool damaged() const;
    bool irregular() const { return p_ && p_[0] == 4; }
    bool regular() const { return p_ && !irregular() && !damaged(); }

    // Regular grid: height of vertex number v (row-major from the north-west corner).
    int16_t gridHeight(int v) const;
    // Irregular mesh, levels 1..6.
    int vertexCount(int level) const { return p_[level]; }
    int triangleCount(int level) const { return p_[level + 7]; }
    // Vertex record i of the mesh: its grid vertex number and height.
    int vertexNumber(int i) const;
    int16_t vertexHeight(int i) const;
    // Triangle t of the level: three vertex-record indices.
    const uint8_t* triangle(int level, int t) const;

private:
    const uint8_t* p_;
};

// Block-local position of grid vertex number v (0..80) of a block of the given size.
inline float gridX(int v, int blockSize) { return float((v % 9) * blockSize / 8); }
inline float gridZ(int v, int blockSize) { return float(-((v / 9) * blockSize) / 8); }

// Height and normal at block-local (x, z) over the block's data at the mesh level; no data,
// damaged data or level 0 use the four corners (north-west, north-east, south-west, south-east).
// Level 0 of an irregular mesh is the corners too, as it is drawn. False only when no candidate triangle holds the
// point; the answer then is the mean of the first triangle's second and third vertices.
bool blockHeight(const void* data, int level, int blockSize, const float corners[4], float x, float z, float& height,
                 float normal[3]);

// How finely a drawn block's edges follow its heights: 0 for its straight corners, else the
// grid's cells a side (1, 2, 4, 8), or 8 for an irregular mesh of more than five vertices.
int edgeDetail(const void* data, int meshLevel);

// A regular grid of cells x cells (vertices row-major from the north-west) fitted to neighbours
// drawn coarser (detail per side north, south, west, east; -1: none there): each edge vertex
// between two of the neighbour's takes the place of the first of them (source[k] = that
// vertex), so the edge is the neighbour's own segments and no crack or pinhole opens along it.
void fitGridEdges(int cells, const int detail[4], int* source);

// The triangles of a regular grid of cells x cells (vertices row-major from the north-west), each
// quad split along its north-east to south-west diagonal: three indices a triangle into indices
// (room for 6 x cells x cells); returns their count.
uint32_t gridTriangles(int cells, uint16_t* indices);
