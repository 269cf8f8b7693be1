/*
 * Scatters soft cloud puffs over square grids around the camera and draws the occupied ones as up
 * to five billboards each. A layer hashes a cell's world position to decide whether the cell is
 * filled and which random template dresses it. The holder gathers pointers to the puffs of its
 * layers into an entry array; the renderer works on its own such array, once setEntries has given
 * the length. Drawing sorts by depth, shades once per frame and slides a window along the shape
 * table, which fillShapeTable must have filled, so the clouds slowly change form.
 */
#include "Projects/Objects/OBJECTSLAYER/CloudPuffLayers.h"

#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {
constexpr int kPuffSlot = 17;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

int nearest(double v) { return int(std::lround(v)); }
}  // namespace

// --- Shapes -----------------------------------------------------------------------------------

void PuffShapeGenerator::generate(int count) {
    _vectors.assign(size_t(std::max(count, 0)), Vec4f{});
    // A single puff would divide by zero below, so it stays all zero.
    if (count < 2) return;
    const float a = 1.0f / float(count - 1);
    for (int i = 0; i < count; ++i) {
        Vec4f& v = _vectors[size_t(i)];
        v.x = a * float(i) - 0.5f;
        // c is 0 at both ends of the row and largest near its middle, so it scales jitter and size
        // together. With four puffs x is -0.5, -0.167, 0.167, 0.5 and w is 1.17, 1.46, 1.46, 1.17.
        const float c = 1.0f - 4.0f * v.x * v.x;
        v.y = c * float(plat::crt::rand() % 1000) * 0.001f - c / 2.0f;
        v.z = c * float(plat::crt::rand() % 1000) * 0.001f - c / 2.0f;
        v.w = a * (c + 3.5f);
    }
}

// --- One layer --------------------------------------------------------------------------------

void CloudPuffLayer::configure(int n, float cellSize, float baseHeight, int verticalRange, int spare, float density) {
    // 64 x 64 cells is exactly kMaxCollected, so one full layer still fits the entry array.
    _n = std::clamp(n, 1, 64);
    _cell = cellSize > 0 ? cellSize : 1.0f;
    _extent = float(_n) * _cell;
    _baseHeight = baseHeight;
    _range = verticalRange;
    _spare = spare;
    _density = density;
    makeTemplates();
    _puffs.assign(size_t(_n) * size_t(_n), CloudPuff{});
    _dirty = true;
}

// Template sizes depend on the density, so they are drawn afresh, offsets and shapes included. The
// dirty flag makes the next build copy them into the puffs even if the camera stands still.
void CloudPuffLayer::setDensity(float density) {
    _density = density;
    _dirty = true;
    makeTemplates();
}

void CloudPuffLayer::makeTemplates() {
    // Density 0 would give size 0, so a fixed 10 is used, though build then fills no cell.
    const float g = _density != 0.0f ? _cell * _density : 10.0f;
    // The spread stays above 0 whatever the cell and density.
    const int t = std::max(1, int(0.35f * g));
    const int range = std::max(_range, 1);
    for (PuffTemplate& p : _templates) {
        p.size = g - float(plat::crt::rand() % t);
        // The + 1 keeps the modulus above 0 when the puff is as large as the cell.
        const int room = std::max(0, int(_cell - p.size)) + 1;
        p.offsetX = float(plat::crt::rand() % room);
        p.offsetZ = float(plat::crt::rand() % room);
        // Centred on the base height: a range of 5 gives -2 to 2.
        p.offsetY = float(plat::crt::rand() % range - range / 2);
        // Clearing the low two bits lands on the start of a four-entry row in the shape table.
        p.shape = (plat::crt::rand() % 256) & ~3;
    }
}

// Recomputes the grid only after a move of more than one cell on either axis or a change of
// settings; otherwise the cached puffs come back. The pointer leads into the layer's own vector.
CloudPuff* CloudPuffLayer::build(float wx, float wz, int& count) {
    count = int(_puffs.size());
    if (!(std::fabs(wx - _centreX) > _cell || std::fabs(wz - _centreZ) > _cell || _dirty)) return _puffs.data();
    // Snapping to whole cells gives the same place the same hash on each visit. With a cell of
    // 1000, wx 2500 centres on 2000.
    _centreX = _cell * std::trunc(wx / _cell);
    _centreZ = _cell * std::trunc(wz / _cell);
    // Eighths of the hash range to fill: density 0.7 gives 5, so hashes 0 to 159 hold a puff.
    const int occupied = int(_density * 8.0f);
    for (int i = 0; i < _n; ++i)
        for (int j = 0; j < _n; ++j) {
            CloudPuff& p = _puffs[size_t(i * _n + j)];
            const float x = _centreX + _cell * float(i - _n / 2), z = _centreZ + _cell * float(j - _n / 2);
            const double hv = std::trunc(double(x) * double(z) * 1e-7);
            // fmod brings the value into the range of int64_t, and the mask maps negative values
            // to 0 to 255 too, matching the 256 templates.
            const int h = int(int64_t(std::fmod(hv, 4294967296.0)) & 255);
            if (int(h / 255.0 * 8.0) < occupied) {
                const PuffTemplate& t = _templates[h];
                p = CloudPuff{x + t.offsetX, z + t.offsetZ, t.offsetY + _baseHeight, t.size, 255, _spare, t.shape};
            } else {
                // Alpha 0 makes draw skip the billboards of an empty cell.
                p = CloudPuff{x, z, 0, 10, 0, 0, 0};
            }
        }
    _dirty = false;
    return _puffs.data();
}

// --- The holder -------------------------------------------------------------------------------

void CloudPuffLayers::configure(int slot, int n, float cell, float height, int range, int spare, float density) {
    // An occupied slot is left as it is; remove it first to configure it anew.
    if (slot < 0 || slot >= kSlots || _layers[slot]) return;
    _layers[slot] = std::make_unique<CloudPuffLayer>();
    _layers[slot]->configure(n, cell, height, range, spare, density);
    ++_count;
}

void CloudPuffLayers::remove(int slot) {
    if (slot < 0 || slot >= kSlots || !_layers[slot]) return;
    _layers[slot].reset();
    --_count;
}

void CloudPuffLayers::getRange(int slot, float& cellSize, float& extent) const {
    if (const CloudPuffLayer* l = layer(slot)) {
        cellSize = l->cellSize(), extent = l->extent();
    } else {
        cellSize = 0, extent = std::numeric_limits<float>::max();
    }
}

void CloudPuffLayers::setDensity(int slot, uint8_t coverage) {
    const float d = coverage == 2 ? 0.2f : coverage == 3 ? 0.3f : (coverage == 4 || coverage == 5) ? 0.7f : 0.0f;
    if (CloudPuffLayer* l = layer(slot)) l->setDensity(d);
}

void CloudPuffLayers::setHeight(int slot, float height, int range) {
    if (CloudPuffLayer* l = layer(slot)) l->setHeight(height, range);
}

// entries needs room for kMaxCollected. Empty cells are taken too, so a 64 x 64 layer leaves no
// room for later slots. The pointers hold only while the layers are neither removed nor
// reconfigured.
void CloudPuffLayers::collect(PuffSortEntry* entries, int& count, float wx, float wz) {
    count = 0;
    for (auto& l : _layers) {
        if (!l) continue;
        int n = 0;
        CloudPuff* puffs = l->build(wx, wz, n);
        for (int i = 0; i < n && count < kMaxCollected; ++i) entries[count++].puff = &puffs[i];
    }
}

void CloudPuffLayers::clear() {
    for (auto& l : _layers) l.reset();
    _count = 0;
}

// --- Drawing ----------------------------------------------------------------------------------

float& CloudPuffRenderer::morphPhase() {
    // One phase shared by all renderers and kept between frames.
    static float phase = 0.0f;
    return phase;
}

void CloudPuffRenderer::fillShapeTable() {
    PuffShapeGenerator g;
    for (int c = 0; c < 64; ++c) {
        g.generate(4);
        for (int i = 0; i < 4; ++i) _shapes[c * 4 + i] = g.vectors()[i];
    }
}

void CloudPuffRenderer::setEntries(int count, float cullDistance, float minimumExtent) {
    _count = std::clamp(count, 0, CloudPuffLayers::kMaxCollected);
    _cull = cullDistance;
    _minExtent = minimumExtent;
}

int CloudPuffRenderer::draw(CLSprite* sprites, const CLDeviceCamera* camera, const float off[2], const float L[3]) {
    d3d::Device* dev = CLDevice::device();
    if (_count == 0 || !camera || !dev) return 0;
    const RenderOptions& o = theRenderOptions;
    for (int i = 0; i < _count; ++i) {
        const CloudPuff* p = _entries[i].puff;
        _entries[i].key = camera->getViewDepth(p->x + off[0], p->z + off[1], p->y);
    }
    // Farthest first, so nearer puffs blend over those behind and the loop below can stop at the
    // first one too far behind the camera.
    std::sort(_entries, _entries + _count, [](const PuffSortEntry& a, const PuffSortEntry& b) { return a.key > b.key; });
    const float near = CLDevice::nearPlane, far = CLDevice::farPlane;
    // The grid reaches about half its extent from the camera. At detail 3, far 20000 and extent
    // 16000, F is 8000 and puffs fade out from 6400 to 7200.
    const float F = float(o.cloudDetailLevel) / 3.0f * std::min(far, _minExtent / 2.0f);
    _fadeEnd = 0.9f * F, _fadeStart = 0.8f * F;
    _fadeScale = _fadeEnd > _fadeStart ? 1.0f / (_fadeEnd - _fadeStart) : 0.0f;
    CLDevice::setZStates(o.zBuffer != 0, false);
    const AnimAssociation* slot = sprites ? sprites->association(kPuffSlot) : nullptr;
    if (!slot || !slot->animation) return 0;
    const SpriteAnimation* a = slot->animation;
    CLTextureCache::setCurrentTexture(a->frameCount > 0 ? a->frames[a->frameCount - 1] : nullptr);

    // Shading from the light and the heading, shared by every puff of the frame.
    const float h = camera->getHeading() * kDegrees, c = std::cos(h), s = std::sin(h);
    const float gx = L[0], gy = L[1], gz = L[2];
    const float* fw = camera->forward();
    const float ca = 0.69631064f * (c - s), cb = -0.69631064f * (c + s), e = 0.17407766f * gz;
    const float raw[5] = {-ca * gx - cb * gy + e, -ca * gx + cb * gy + e, ca * gx + cb * gy + e, ca * gx - cb * gy + e,
                          (-(fw[0] * gx + fw[2] * gy + fw[1] * gz) + 2.0f * (0.24253562f * s * gy - 0.9701425f * gz)) *
                              0.33333f};
    uint32_t colours[5];
    for (int k = 0; k < 5; ++k) {
        if (o.monochrome) {
            colours[k] = 0x00006400u;
            continue;
        }
        // The floor of 0.4 keeps the side away from the light from going black.
        const float f = std::clamp(raw[k] * 1.9f, 0.4f, 1.0f);
        const uint32_t cc = o.cloudColour;
        colours[k] = uint32_t(float(cc >> 16 & 0xFF) * f) << 16 | uint32_t(float(cc >> 8 & 0xFF) * f) << 8 |
                     uint32_t(float(cc & 0xFF) * f);
    }
    const float uv[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    static const uint16_t kFan[6] = {4, 0, 1, 2, 3, 0};
    const float rs = sprites ? sprites->rollSin() : 0.0f, rc = sprites ? sprites->rollCos() : 1.0f;
    const float left = float(CLDevice::viewportRect[0]), top = float(CLDevice::viewportRect[1]),
                right = float(CLDevice::viewportRect[2]), bottom = float(CLDevice::viewportRect[3]);
    const float phase = morphPhase();
    const int k0 = int(phase);
    const float fr = phase - float(k0);
    int drawn = 0;
    for (int i = 0; i < _count; ++i) {
        const float key = _entries[i].key;
        if (key < -_cull) break;
        const CloudPuff& p = *_entries[i].puff;
        // The top byte of specular is Direct3D's vertex fog factor: 225 at the near plane, falling
        // to 0 at the far one.
        const uint32_t specular =
            far > near ? uint32_t(std::clamp(int(225.0f * (1.0f - (key - near) / (far - near))), 0, 255)) << 24 : 0;
        // Five neighbouring shapes show at once, the first fading out as the last fades in, so a
        // step of k0 causes no jump. At shape 8 and phase 2.25 these are entries 10 to 14, with
        // the first at 0.75 and the last at 0.25 of the alpha.
        for (int k = p.shape + k0, n = 0; n < 5; ++k, ++n) {
            const Vec4f& V = _shapes[k & 255];
            const float s4 = V.w * p.size * CLDevice::projectionScale;
            const ProjectedPoint q = camera->projectPoint(p.x + V.x * p.size + off[0], p.z + V.y * p.size + off[1],
                                                          p.y + V.z * p.size);
            const float d = q.depth == 0.0f ? 1e-8f : q.depth;
            const float m = 1.05f * s4 / key;
            if (q.x + m < left || q.x - m > right || q.y - m > bottom || q.y + m < top || d + m < near || d - m > far)
                continue;
            const float hs = s4 / d * 0.35f;
            // Billboards under 3 pixels in half-size are not worth a draw call.
            if (hs < 3.0f) continue;
            int A = p.alpha;
            if (n == 0) A = nearest(A * (1.0f - fr) - 0.5);
            else if (n == 4) A = nearest(A * fr - 0.5);
            // Fades to nothing towards the fade end, and also towards the near plane so that a
            // puff does not pop as the camera enters it. With a fade from 6400 to 7200, depth 6600
            // keeps 0.75 of the alpha.
            if (d > _fadeStart && d < _fadeEnd) A = nearest((1.0f - (d - _fadeStart) * _fadeScale) * A - 0.5);
            else if (d > near && d <= 500.0f) A = nearest((d - near) / (500.0f - near) * A - 0.5);
            else if (!(d > near && d < _fadeEnd)) continue;
            if (A <= 0) continue;
            A = std::min(A, 255);
            const float z = CLDevice::depthScale * (1.0f - near / d), rhw = 1.0f / d;
            const float corners[4][2] = {{-hs, -hs}, {hs, -hs}, {hs, hs}, {-hs, hs}};
            for (int j = 0; j < 5; ++j) {
                const float ox = j < 4 ? corners[j][0] : 0.0f, oy = j < 4 ? corners[j][1] : 0.0f;
                // Corners turn with the camera's roll; the fifth vertex is the centre, from which
                // the fan makes four triangles.
                _v[j] = {q.x + ox * rc + oy * rs, q.y + oy * rc - ox * rs, z, rhw, colours[j] | uint32_t(A) << 24,
                         o.monochrome ? 0xFF000000u : specular, uv[j][0], uv[j][1]};
            }
            dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _v, 5, kFan, 6, 0);
            // Four triangles count as 12 indices, the same unit drawFrame adds.
            CLDevice::primitiveCount += 12;
            ++drawn;
        }
    }
    // Advances after drawing, so all puffs of a frame share one phase; a full step takes 12.5
    // seconds.
    morphPhase() += CLDevice::frameSeconds * 0.08f;
    return drawn;
}
