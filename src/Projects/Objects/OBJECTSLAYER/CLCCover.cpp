/*
 * Draws city buildings on the terrain from a window of two by two streamed blocks. update moves
 * the window with the tile grid origin and fills the slots with copied records; draw goes through
 * the slots, culls whole cities, then single elements, and fades the far ones. The kind selects
 * the source: 1 draws the elements listed in the records, 2 cities grown around a single record, 3
 * both. Until update has filled a slot, draw finds nothing in it. Terrain heights are cached per
 * city and sampled again when the height at its centre changes.
 */
#include "Projects/Objects/OBJECTSLAYER/CLCCover.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrain.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/BlockRequest.h"
#include "TerrainStream/StreamApi.h"
#include "TerrainStream/TileGridOrigin.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/le.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/CCover";
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr int kRecordBytes = 12;

// The result is 0 if getHeight leaves h untouched.
float heightAt(CLTerrain& t, float x, float z) {
    float h = 0;
    t.getHeight(x, z, &h, nullptr, nullptr, nullptr);
    return h;
}
}  // namespace

// A block is a little-endian 32-bit count followed by 12-byte records, whose last byte is not
// read. False means the count did not match the bytes; out still holds the records that fit.
// Example: 40 bytes have room for 3 records, so a declared 5 yields 3 and false. A negative count
// yields none.
bool parseCityBlock(const uint8_t* block, int size, std::vector<CityRecord>& out) {
    out.clear();
    if (!block || size < 4) return false;
    const int32_t declared = int32_t(plat::le::get32(block));
    const int held = (size - 4) / kRecordBytes;
    const int count = std::clamp(declared, 0, held);
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = block + 4 + i * kRecordBytes;
        CityRecord c;
        c.x = plat::le::getF32(r);
        c.z = plat::le::getF32(r + 4);
        c.value = int16_t(plat::le::get16(r + 8));
        c.flags = r[10];
        out.push_back(c);
    }
    return declared == count;
}

// Without a current objects layer no elements are loaded, and draw returns at once.
CLCCover::CLCCover(int kind) : _kind(kind) {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    if (layer) loadElements(layer->clumps(), layer->settingsFile());
}

CLCCover::CLCCover(int kind, CLClumps* models, const std::string& settingsFile) : _kind(kind) {
    loadElements(models, settingsFile);
}

// Frames and materials go back to the CLClumps they came from, which therefore has to outlive this
// object.
CLCCover::~CLCCover() {
    if (!_models) return;
    for (ModelFrame* m : _elements)
        if (m) _models->removeFrame(m);
    for (MaterialEntry* m : _materials)
        if (m) _models->releaseMaterial(m);
}

void CLCCover::loadElements(CLClumps* models, const std::string& settingsFile) {
    _models = models;
    const char* ini = settingsFile.c_str();
    char emulation[260];
    plat::ini::getString("Stream", "EmulationLCitiesFile", "NULL", emulation, sizeof emulation, ini);
    // A setting other than "NULL" turns streaming off: requestSlot then leaves its slots empty.
    _emulation = std::strcmp(emulation, "NULL") != 0;
    if (!models) return;
    const int n = int(plat::ini::getInt("Render", "Number3DElements", 0, ini));
    bool any = false;
    for (int i = 0; i < std::min(n, 256); ++i) {
        char key[32], name[260];
        std::snprintf(key, sizeof key, "CCoverElement%d", i);
        plat::ini::getString("Render", key, "NULL", name, sizeof name, ini);
        ModelFrame* m = nullptr;
        if (std::strcmp(name, "NULL") != 0) {
            const std::string file = std::string(name) + ".P3D";
            m = models->create3DFrame("CoverElements\\CityElements\\", file.c_str(), nullptr, nullptr, 0, nullptr, nullptr,
                                      0, 1.0f, false);
        }
        any = any || m;
        // A missing element is kept as null, so that positions match the numbers of the
        // CCoverElement keys. firstModel and nextModel step over these gaps.
        _elements.push_back(m);
    }
    // Clearing the list lets draw test for emptiness alone, and guarantees that a non-empty list
    // has at least one model.
    if (!any) {
        _elements.clear();
        return;
    }
    // Random directions from 0 up to a full turn, drawn once and shared by the grown cities. Kinds
    // without grown cities take nothing from the random generator here.
    if (_kind == 2 || _kind == 3)
        for (int i = 0; i < kDirections; ++i) {
            const float a = float(plat::crt::rand()) * kTwoPi / 32768.0f;
            _dirSin[i] = std::sin(a), _dirCos[i] = std::cos(a);
        }
    // Ten materials that differ only in alpha, from 0.1 at index 0 to 1.0 at index 9. drawElement
    // picks one by distance.
    for (int k = 0; k < 10; ++k) {
        MaterialRecord r;
        const float alpha = 0.1f * float(k + 1);
        r.diffuse = {1, 1, 1, alpha};
        r.ambient = {1, 1, 1, alpha};
        r.specular = {60.0f / 255, 60.0f / 255, 60.0f / 255, 1};
        r.power = 94.05f;
        r.rampSize = 8;
        _materials[k] = models->getMaterial(r);
    }
}

CityNode CLCCover::growCity(float x, float z, float size, CLTerrain& terrain) const {
    CityNode c;
    c.x = x, c.z = z, c.size = size;
    c.height = heightAt(terrain, x, z);
    // Elements per ray, roughly one for each 200 units of size: 1100 gives 5, so 15 in all, the
    // outermost 1000 units from the centre. Small cities may get none.
    const int n = std::max(0, int(std::nearbyint(size * 0.005f - 0.5f)));
    c.elements.reserve(size_t(3 * n));
    // t runs on across the rays, so successive elements take different directions and a ray is not
    // a straight line. The mask below wraps correctly only while kDirections is a power of two.
    int t = 0;
    for (int ray = 0; ray < 3; ++ray)
        for (int k = 1; k <= n; ++k) {
            CityNode::Element e;
            const float d = 200.0f * float(k);
            e.x = x + d * _dirCos[t];
            e.z = z + d * _dirSin[t];
            e.height = heightAt(terrain, e.x, e.z);
            c.elements.push_back(e);
            t = (t + 1) & (kDirections - 1);
        }
    return c;
}

void CLCCover::requestSlot(Slot& s, int column, int row, CLTerrain& terrain) {
    // Cleared first, so the slot is empty if streaming is off or the request fails.
    s = Slot();
    if (_emulation) return;
    BlockRequest r;
    // The request names the middle of the block, which keeps it clear of the borders to its
    // neighbours.
    r.x = (float(column) + 0.5f) * kBlockUnits;
    r.z = (float(row) + 0.5f) * kBlockUnits;
    r.quality = 0;
    ++_requests;
    if (streamGetBlocksData(5, 1, &r, true) != 0) {
        logError(theErrorLog(), kSource, __LINE__, "%s", streamGetLastError());
        return;
    }
    // The records are copied: the block's cache slot is reused once the frame moves on.
    if (r.block && !parseCityBlock(static_cast<const uint8_t*>(r.block), r.size, s.records))
        logError(theErrorLog(), kSource, __LINE__, "city block %d/%d holds %zu of its records", column, row,
                 s.records.size());
    // The -1 marks heights not yet sampled: it differs from the real centre height, so drawListed
    // fills them in on first use.
    s.heights.assign(s.records.size(), -1.0f);
    if (_kind == 2 || _kind == 3)
        for (const CityRecord& c : s.records) {
            // Only the records before the first header grow cities; those from it on belong to the
            // listed layout that drawListed reads.
            if (c.header()) break;
            s.cities.insert(s.cities.begin(), growCity(c.x, c.z, float(c.value), terrain));
        }
}

void CLCCover::update() {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    if (layer && layer->terrain()) update(*layer->terrain());
}

void CLCCover::update(CLTerrain& terrain) {
    int32_t col = 0, row = 0, a[2], b[2];
    theTileGridOrigin.getOrigin(col, row);
    theTileGridOrigin.getCorners(a, b);
    double u = 0, v = 0;
    // Each corner pair of 32-bit integers holds the bytes of one double, so it is copied over
    // rather than converted.
    std::memcpy(&u, a, sizeof u);
    std::memcpy(&v, b, sizeof v);
    // Position inside a 5-unit cell. In its upper half the window takes this block and the next,
    // otherwise the previous and this one: u = 12 leaves 2, so the window starts at col - 1; u =
    // 13 leaves 3, so it starts at col.
    const double uq = u - 5.0 * std::floor(u / 5.0), vq = v - 5.0 * std::floor(v / 5.0);
    const int wc = std::clamp(uq >= 2.5 ? col : col - 1, 0, kColumns - 1);
    const int wr = std::clamp(vq >= 2.5 ? row : row - 1, 0, kRows - 1);
    if (_requested && wc == _column && wr == _row) return;
    const int dc = wc - _column, dr = wr - _row;
    Slot old[4];
    // The old slots are moved out first, since filling the new ones in place would overwrite
    // blocks that are still to be carried over.
    for (int i = 0; i < 4; ++i) old[i] = std::move(_slots[i]);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Where the block sat in the old window. If the window moves one column up, dc is 1:
            // the new column 0 takes the old column 1, and the new column 1 is requested.
            const int oi = i + dc, oj = j + dr;
            // A block that stays in the window keeps its records and cities.
            if (_requested && std::abs(dc) <= 1 && std::abs(dr) <= 1 && oi >= 0 && oi < 2 && oj >= 0 && oj < 2)
                _slots[2 * i + j] = std::move(old[2 * oi + oj]);
            else
                requestSlot(_slots[2 * i + j], wc + i, wr + j, terrain);
        }
    _column = wc, _row = wr;
    _requested = true;
}

// Each city starts from the same model, so an element looks the same from frame to frame.
int CLCCover::firstModel() const {
    const int n = int(_elements.size());
    int m = n > 1 ? 1 : 0;
    for (int k = 0; k < n && !_elements[size_t(m)]; ++k) m = (m + 1) % n;
    return m;
}

// Wraps round past the end and skips null entries; with a single model it returns that one again.
// The list must not be empty.
int CLCCover::nextModel(int m) const {
    const int n = int(_elements.size());
    for (int k = 0; k < n; ++k) {
        m = (m + 1) % n;
        if (_elements[size_t(m)]) break;
    }
    return m;
}

void CLCCover::draw() {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    if (layer && layer->camera() && layer->terrain()) draw(*layer->camera(), *layer->terrain(), layer->worldOffset);
}

void CLCCover::draw(CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]) {
    _drawn = 0;
    const int level = theRenderOptions.coverDetailLevel;
    if (level <= 0 || _elements.empty()) return;
    // The fade covers the last 1000 units before the limit: detail level 3 fades from 7000 to
    // 8000.
    _nearFade = float(level) * 1000.0f + 4000.0f;
    _far = float(level) * 1000.0f + 5000.0f;
    const bool z = theRenderOptions.zBuffer != 0;
    CLDevice::setZStates(z, z);
    // drawElement moves the vertices into place itself, so the world transform has to be the
    // identity.
    if (CLDevice::device()) camera.setIdentityWorld();
    for (Slot& s : _slots) {
        if (_kind == 1 || _kind == 3) drawListed(s, camera, terrain, offset);
        if (_kind == 2 || _kind == 3) drawGrown(s, camera, terrain, offset);
    }
}

// A listed city is a header record, a record whose value is the element count, then the elements.
// With a header at 0 and a count of 3, the elements are records 2 to 4 and the scan goes on at 5.
void CLCCover::drawListed(Slot& s, CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]) {
    const int n = int(s.records.size());
    for (int i = 0; i < n;) {
        const CityRecord& h = s.records[size_t(i)];
        if (!h.header()) {
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const CityRecord& countRecord = s.records[size_t(i + 1)];
        // The elements the count promises, held to the records there.
        const int c = std::clamp<int>(countRecord.value, 0, n - i - 2);
        const float centre = heightAt(terrain, h.x, h.z);
        const float depth = camera.getViewDepth(h.x + offset[0], h.z + offset[1], centre);
        // The header's value serves as the city's radius: a city wholly past the far limit or
        // before the near distance is skipped with its elements.
        if (depth - float(h.value) >= _far || depth + float(h.value) <= camera.nearDistance()) {
            i += c + 2;
            continue;
        }
        // A genuine count record has x or z equal to 0. Otherwise the layout is not as expected,
        // and the scan resumes one record on to look for another header.
        if (countRecord.x != 0 && countRecord.z != 0) {
            logInfo(theErrorLog(), kSource, __LINE__, "ERROR: Wrong City Data");
            ++i;
            continue;
        }
        // The centre stands for the whole city: only when its height changes, as when other
        // terrain data comes in, are the elements sampled again. This saves a terrain query per
        // element and frame.
        if (centre != s.heights[size_t(i)]) {
            s.heights[size_t(i)] = centre;
            for (int k = i + 2; k < i + 2 + c; ++k)
                s.heights[size_t(k)] = heightAt(terrain, s.records[size_t(k)].x, s.records[size_t(k)].z);
        }
        int model = firstModel();
        for (int k = i + 2; k < i + 2 + c; ++k)
            drawElement(s.records[size_t(k)].x, s.records[size_t(k)].z, s.heights[size_t(k)], model, camera, offset);
        i += c + 2;
    }
}

void CLCCover::drawGrown(Slot& s, CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]) {
    for (CityNode& c : s.cities) {
        const float now = heightAt(terrain, c.x, c.z);
        const float depth = camera.getViewDepth(c.x + offset[0], c.z + offset[1], now);
        if (depth - c.size > _far || depth + c.size < camera.nearDistance()) continue;
        if (now != c.height) {
            c.height = now;
            for (CityNode::Element& e : c.elements) e.height = heightAt(terrain, e.x, e.z);
        }
        int model = firstModel();
        for (const CityNode::Element& e : c.elements) drawElement(e.x, e.z, e.height, model, camera, offset);
    }
}

void CLCCover::drawElement(float x, float z, float y, int& model, CLDeviceCamera& camera, const float offset[2]) {
    ModelFrame* m = _elements[size_t(model)];
    // Advanced before the tests below, so a culled element still uses up its turn and the others
    // keep their models as the camera moves.
    model = nextModel(model);
    if (!m || m->groups.empty()) return;
    const float rx = x + offset[0], rz = z + offset[1];
    // Culling tests the middle of the model's height rather than its foot.
    const float cullY = y + 0.5f * m->sizeY;
    const float depth = camera.getViewDepth(rx, rz, cullY);
    if (depth < camera.nearDistance() || depth > _far || !camera.projectPoint(rx, rz, cullY).visible) return;
    // Example with a fade from 7000 to 8000: depth 7500 gives 4.5, cut to 4, which is alpha 0.5.
    // Nearer than the fade it is 9, fully opaque.
    const int step = depth < _nearFade ? 9 : int(9.0f - 9.0f * (depth - _nearFade) / (_far - _nearFade));
    MaterialEntry* material = theRenderOptions.monochrome && _models ? _models->defaultMaterial()
                                                                     : _materials[std::clamp(step, 0, 9)];
    const FrameGroup& g = m->groups.front();
    if (g.lit.empty() || g.indices.empty()) return;
    // Counted before the device test, so the number is right without a device too.
    ++_drawn;
    plat::d3d::Device* dev = CLDevice::device();
    if (!dev) return;
    // The light state and currentMaterial have to change together, or a later draw would skip a
    // switch it needs.
    if (material != CLTextureCache::currentMaterial) {
        dev->setLightState(plat::d3d::D3DLIGHTSTATE_MATERIAL, material ? material->handle : 0);
        CLTextureCache::currentMaterial = material;
    }
    CLTextureCache::setCurrentTexture(g.texture);
    // The model's vertices are shared by its placements, so a copy is shifted instead. There is no
    // rotation, so the normals stay valid.
    _work.assign(g.lit.begin(), g.lit.end());
    for (plat::d3d::Vertex& v : _work) v.x += rx, v.y += y, v.z += rz;
    dev->drawIndexedPrimitive(plat::d3d::D3DPT_TRIANGLELIST, plat::d3d::D3DFVF_VERTEX, _work.data(),
                              uint32_t(_work.size()), g.indices.data(), uint32_t(g.indices.size()), 0);
}
