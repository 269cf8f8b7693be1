#pragma once
// Inside the video layer: what a 3D backend (OpenGL or the recording device) is handed.
#include <memory>
#include <vector>

#include "platform/video/d3d.h"

namespace plat::d3d {

// Every vertex format is widened to this before it reaches a backend.
struct GVertex {
    float x, y, z, w;
    float nx, ny, nz;
    uint32_t diffuse, specular;
    float u, v;
    float u2, v2;  // the second coordinate pair (the first again when the format has one)
};

struct DrawCall {
    PrimitiveType type;
    uint32_t fvf;
    const DrawState* state;
    ViewportDesc viewport;
    bool hasDirectional = false;
    LightDesc directional;
    std::vector<LightDesc> points;
    MaterialDesc material;
    std::vector<GVertex> vertices;
    std::vector<uint16_t> indices;  // empty: not indexed
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual void draw(Surface& target, const DrawCall& call) = 0;
    // False while the backend reads neither the vertices nor the indices of a draw (the
    // recording device with its lines off): the device then neither widens nor copies them.
    virtual bool readsVertices() const { return true; }
    virtual void clear(Surface& target, const std::vector<ui::Rect>& rects, uint32_t flags, uint32_t colour, float z) = 0;
};

std::unique_ptr<Backend> makeGlBackend();
std::unique_ptr<Backend> makeRecordingBackend();

}  // namespace plat::d3d
