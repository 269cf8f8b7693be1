/*
 * Scatters small models over circular fields of ground around the camera. The settings file gives
 * the models, the cycle of each group and the block matrix, and a data file gives the fields,
 * filed by index under their block. loadGroups has to run before loadFields, because a field
 * copies its group's density as it is read. After that, update places instances in the near fields
 * of the three by three blocks round the camera and frees those of blocks left behind, and draw
 * paints them. Both work from the camera's block, so draw shows nothing until update has run.
 */
#include "Projects/Objects/OBJECTSLAYER/CLTCoverMgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrain.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TCoverMgr";
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kMinUp = 0.8f;

// The default "NULL" doubles as the mark of a missing key, so callers compare with it and a key
// whose text is NULL counts as absent.
std::string readString(const char* section, const char* key, const std::string& file) {
    char buf[260];
    plat::ini::getString(section, key, "NULL", buf, sizeof buf, file.c_str());
    return buf;
}

// Keeps the trailing separator so that a file name can be appended directly: "a\b.ini" gives "a\",
// and a bare name gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Truncation toward zero, as the block of a position is found; false outside the int range.
bool truncated(float v, int& out) {
    // The negated test also turns away NaN, for which both comparisons are false; converting such
    // a value to int would be undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
    out = int(v);
    return true;
}
}  // namespace

CLTCoverMgr::CLTCoverMgr(CLClumps* models, int ctmIndex) : _models(models), _ctmIndex(ctmIndex) {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    for (int i = 0; i < kDirections; ++i) {
        // Scales a draw to a fraction of a full turn: 8192 becomes a quarter turn.
        const float a = float(plat::crt::rand()) * kTwoPi / 32768.0f;
        _dirSin[i] = std::sin(a), _dirCos[i] = std::cos(a);
    }
    // With no current layer the settings path stays empty, and both loadGroups and loadFields then
    // answer false.
    if (layer) resolveSettingsPath(layer->ctmDatabaseFile(), layer->objectsDir());
}

CLTCoverMgr::CLTCoverMgr(CLClumps* models, int ctmIndex, const std::string& databaseFile, const std::string& objectsDir)
    : _models(models), _ctmIndex(ctmIndex) {
    for (int i = 0; i < kDirections; ++i) {
        const float a = float(plat::crt::rand()) * kTwoPi / 32768.0f;
        _dirSin[i] = std::sin(a), _dirCos[i] = std::cos(a);
    }
    resolveSettingsPath(databaseFile, objectsDir);
}

// The models go back to the store that created them, so the store has to outlive this manager.
CLTCoverMgr::~CLTCoverMgr() {
    if (_models)
        for (ModelFrame* m : _types)
            if (m) _models->removeFrame(m);
}

// On failure it logs and leaves _settingsPath empty; the load methods test that instead of a
// result here.
void CLTCoverMgr::resolveSettingsPath(const std::string& databaseFile, const std::string& objectsDir) {
    if (_ctmIndex < 0) {
        logError(theErrorLog(), kSource, __LINE__, "ERROR: invalid CTM index %d", _ctmIndex);
        return;
    }
    char section[32];
    std::snprintf(section, sizeof section, "CTM%d", _ctmIndex);
    const std::string value = readString(section, "TCoverIniFile", databaseFile);
    if (plat::crt::stricmp(value.c_str(), "NULL") == 0) {
        logError(theErrorLog(), kSource, __LINE__, "Can't get TCoverIniFile from CTM file");
        return;
    }
    std::string dir = objectsDir;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    // With objects directory "obj" and value "cover\t.ini" the settings path is "obj\cover\t.ini",
    // while the model folder is "cover\" alone.
    _settingsPath = dir + value;
    // Models load relative to the model store's own folder.
    _typeFolder = folderOf(value);
}

bool CLTCoverMgr::loadGroups() {
    if (_settingsPath.empty() || !_models) return false;
    const std::string& ini = _settingsPath;
    // k counts keys and the limit counts loaded models. The first missing key ends the list, and a
    // model that fails leaves no gap, so the models after it move down one index.
    for (int k = 0; int(_types.size()) < kMaxTypes; ++k) {
        const std::string key = "TypeFileName" + std::to_string(k);
        const std::string name = readString("Types", key.c_str(), ini);
        if (name == "NULL") break;
        // A model that does not load is left out.
        if (ModelFrame* m = _models->create3DFrame(_typeFolder.c_str(), name.c_str(), nullptr, nullptr, 0, nullptr,
                                                   nullptr, 0, 2.0f, false))
            _types.push_back(m);
    }
    if (_types.empty()) return false;
    const int count = int(_types.size());
    for (int g = 0; g < kGroups; ++g) {
        Group& group = _groups[g];
        const std::string densityKey = "Density" + std::to_string(g);
        group.density = int(plat::ini::getInt("Types", densityKey.c_str(), 20, ini.c_str()));
        if (group.density < 1) {
            // The steps per ray are radius / density.
            logError(theErrorLog(), kSource, __LINE__, "Density%d of %d in %s taken as 1", g, group.density, ini.c_str());
            group.density = 1;
        }
        const std::string listKey = "Group" + std::to_string(g);
        const std::string list = readString("Types", listKey.c_str(), ini);
        group.cycle.clear();
        // A group without a list keeps an empty cycle, for which buildField places nothing.
        if (list == "NULL") continue;
        std::vector<int> listed;
        for (const char* p = list.c_str(); *p;) {
            bool ok = false;
            const char* end = p;
            while (*end && *end != ' ') ++end;
            const std::string word(p, size_t(end - p));
            const int v = plat::crt::parseInt(word.c_str(), &ok);
            if (!ok) break;
            // Indices past the end fall on the last model: with 4 models loaded, 9 becomes 3.
            // Negative ones are dropped.
            if (v >= 0) listed.push_back(std::min(v, count - 1));
            p = *end ? end + 1 : end;
        }
        // The cycle starts at the last listed model and runs backwards through the list.
        for (auto it = listed.rbegin(); it != listed.rend(); ++it) group.cycle.push_back(_types[size_t(*it)]);
    }
    return true;
}

// Needs all five range keys. On success it starts from empty cells and fields, so the field
// records have to be read after it.
bool CLTCoverMgr::initCoverBlockMatrix() {
    const std::string& ini = _settingsPath;
    struct Key {
        const char* name;
        float* out;
        const char* message;
    } keys[] = {
        {"BlockDimension", &_dimension, "initCoverBlockMatrix: Can't get BlockDimension from %s"},
        {"XCoordMin", &_xMin, "initCoverBlockMatrix: Can't get XCoordMin from %s"},
        {"XCoordMax", &_xMax, "initCoverBlockMatrix: Can't get XCoordMax from %s"},
        {"YCoordMin", &_yMin, "initCoverBlockMatrix: Can't get YCoordMin from %s"},
        {"YCoordMax", &_yMax, "initCoverBlockMatrix: Can't get YCoordMax from TCover..ini file"},
    };
    for (const Key& k : keys) {
        const std::string v = readString("Ranges", k.name, ini);
        size_t used = 0;
        const double d = plat::crt::parseDouble(v.c_str(), &used);
        if (v == "NULL" || used == 0) {
            logError(theErrorLog(), kSource, __LINE__, k.message, ini.c_str());
            return false;
        }
        *k.out = float(d);
    }
    int rows = 0, cols = 0;
    // The order of the tests matters: the dimension is known to be positive before it divides, and
    // the counts fit an int before they are multiplied. The product is taken in 64 bits so that
    // large counts cannot overflow ahead of the comparison with kMaxCells.
    const bool sized = _dimension > 0 && truncated((_yMax - _yMin) / _dimension, rows) &&
                       truncated((_xMax - _xMin) / _dimension, cols) && rows >= 0 && cols >= 0 &&
                       (int64_t(rows) + 1) * (int64_t(cols) + 1) <= kMaxCells;
    if (!sized) {
        logError(theErrorLog(), kSource, __LINE__, "initCoverBlockMatrix: no block matrix of %g m over the ranges of %s",
                 double(_dimension), ini.c_str());
        return false;
    }
    // The extra row and column take the upper edge and any partial block: a range of 0 to 1050
    // with blocks of 100 gives 10 + 1 = 11 rows, and z = 1050 lies in row 10.
    _rows = rows + 1;
    _cols = cols + 1;
    _cells.assign(size_t(_rows) * size_t(_cols), {});
    _fields.clear();
    // -1 marks a free slot of the visible list, and a block of -1, -1 means that no camera
    // position has been taken yet.
    for (int& v : _visible) v = -1;
    _row = _col = -1;
    return true;
}

bool CLTCoverMgr::loadFields() {
    if (_settingsPath.empty() || !initCoverBlockMatrix()) return false;
    const std::string name = readString("Files", "FieldsDataFileName", _settingsPath);
    if (name == "NULL") {
        logError(theErrorLog(), kSource, __LINE__, "ERROR: No TCover file name in %s", _settingsPath.c_str());
        return false;
    }
    const std::string path = folderOf(_settingsPath) + name;
    std::ifstream in(plat::fs::resolve(path), std::ios::binary);
    if (!in) {
        logError(theErrorLog(), kSource, __LINE__, "ERROR: can't open TCover file: %s", path.c_str());
        return false;
    }
    // Neither array has room for a terminating zero, so both are compared by length and not as
    // strings.
    char magic[12] = {}, version[3] = {};
    in.read(magic, sizeof magic);
    if (!in || std::memcmp(magic, "Terra-TCover", 12) != 0) {
        logError(theErrorLog(), kSource, __LINE__, "ERROR: wrong magic key");
        return false;
    }
    in.read(version, sizeof version);
    if (!in || std::memcmp(version, "2.0", 3) != 0) {
        logError(theErrorLog(), kSource, __LINE__, "ERROR: wrong version");
        return false;
    }
    return readFields(in);
}

// Reads packed little-endian records of 11 bytes: x, z, a 16-bit radius and a group byte. The end
// of the stream is the normal way out, and a cut-off last record is ignored.
bool CLTCoverMgr::readFields(std::istream& in) {
    unsigned char r[11];
    while (in.read(reinterpret_cast<char*>(r), sizeof r)) {
        CoverField f;
        f.x = plat::le::getF32(r);
        f.z = plat::le::getF32(r + 4);
        f.radius = plat::le::get16(r + 8);
        f.group = r[10];
        // rand is drawn for every full record, as the cover directions depend on the order of draws.
        f.start = uint8_t(plat::crt::rand());
        // Records of an unknown group or outside the matrix are skipped without ending the load,
        // but only after their draw of rand.
        if (f.group >= kGroups) continue;
        int row = 0, col = 0;
        if (!cellIndex(f.x, f.z, row, col)) continue;
        f.density = uint8_t(_groups[f.group].density);
        _fields.push_back(std::move(f));
        // Cells hold indices because _fields may move its elements as it grows. Inserting at the
        // front makes a cell list its fields in reverse file order, which is also the order they
        // are drawn in.
        _cells[size_t(row) * size_t(_cols) + size_t(col)].insert(
            _cells[size_t(row) * size_t(_cols) + size_t(col)].begin(), int(_fields.size() - 1));
    }
    return true;
}

// Truncation goes toward zero, so a position less than one block below the minimum still counts as
// row or column 0: with a minimum of 0 and blocks of 100, z = -50 gives row 0.
bool CLTCoverMgr::cellIndex(float x, float z, int& row, int& col) const {
    if (_dimension <= 0) return false;
    if (!truncated((z - _yMin) / _dimension, row) || !truncated((x - _xMin) / _dimension, col)) return false;
    return row >= 0 && row < _rows && col >= 0 && col < _cols;
}

// Places instances in up to three passes, each going from the rim inward by one density step. The
// number of tries is held to the detail level times the steps: level 2, radius 100 and density 20
// give 5 steps and 10 tries, so the third pass does not start. A new detail level affects only
// fields built after it changes.
void CLTCoverMgr::buildField(CoverField& f, CLTerrain& terrain) {
    const int level = theRenderOptions.coverDetailLevel;
    const Group& g = _groups[f.group < 0 ? 0 : f.group];
    if (f.built || f.group < 0 || g.cycle.empty() || level <= 0) return;
    terrain.getHeight(f.x, f.z, &f.height, nullptr, nullptr, nullptr);
    // The group's density as it stood when the field was read (its low byte), never below 1.
    const int density = std::max<int>(f.density, 1);
    // Whole steps only: radius 50 and density 20 give 2 steps, at distances 50 and 30. A radius
    // below the density gives none.
    const int steps = f.radius / density;
    int capacity = level * steps;
    f.instances.clear();
    f.instances.reserve(size_t(std::max(capacity, 0)));
    // The start is a random byte used on the direction tables before any masking, so they need at
    // least 256 entries.
    int l = f.start;
    for (int ray = 0; ray < 3 && int(f.instances.size()) < capacity; ++ray) {
        float v = float(f.radius);
        for (int s = 0; s < steps && int(f.instances.size()) < capacity; ++s) {
            CoverInstance i;
            i.x = f.x + v * _dirCos[l];
            i.z = f.z + v * _dirSin[l];
            float na = 0, nb = 0, up = 1;
            terrain.getHeight(i.x, i.z, &i.y, &na, &nb, &up);
            if (up >= kMinUp) {
                // The cursor belongs to the field and outlives its instances, so a field built
                // again goes on in the cycle where it stopped. With 3 models, 10 instances
                // starting from 0 leave it at 1.
                i.model = g.cycle[size_t(f.cursor % int(g.cycle.size()))];
                f.cursor = (f.cursor + 1) % int(g.cycle.size());
                f.instances.push_back(i);
            } else {
                // Ground too steep uses up a try, so such a field gets thinner instead of being
                // filled from further directions.
                --capacity;
            }
            // The direction moves on at each step, rejected or not, so a pass is scattered round
            // the centre and not a straight line. The mask wraps correctly only while kDirections
            // is a power of two.
            l = (l + 1) & (kDirections - 1);
            v -= float(density);
        }
    }
    f.count = uint16_t(std::max(capacity, 0));
    f.instances.resize(std::min(f.instances.size(), size_t(f.count)));
    // Set even when no instance found a place, so that update does not query the terrain for the
    // field again each time.
    f.built = true;
}

// The offset takes the field from its own coordinates to the camera's. The depth test comes first
// and accepts either side of the camera; the sphere test then decides.
bool CLTCoverMgr::near(const CoverField& f, const CLDeviceCamera& camera, const float offset[2]) const {
    const float x = f.x + offset[0], z = f.z + offset[1];
    if (std::fabs(camera.getViewDepth(x, z, f.height)) > kDrawRange) return false;
    return camera.projectSphere(float(f.radius), x, z, f.height).visible;
}

// Gives back the instances and the vertices prepared from them. Start, density and cursor stay, so
// the field can be built again without the data file.
void CLTCoverMgr::freeInstances(int cellId) {
    if (cellId < 0) return;
    for (int i : _cells[size_t(cellId)]) {
        CoverField& f = _fields[size_t(i)];
        f.instances.clear();
        f.instances.shrink_to_fit();
        f.sent.clear();
        f.built = false;
        f.count = 0;
    }
}

void CLTCoverMgr::update() {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    if (!layer || !layer->camera() || !layer->terrain()) return;
    update(*layer->camera(), *layer->terrain(), layer->worldOffset);
}

void CLTCoverMgr::update(const CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]) {
    if (_types.empty() || _cells.empty()) return;
    float cx = 0, cz = 0, cy = 0;
    camera.getPosition(cx, cz, cy);
    // The blocks are laid out in the fields' coordinates, so the world offset is taken off the
    // camera position first.
    cx -= offset[0], cz -= offset[1];
    int row = 0, col = 0;
    // Truncates as cellIndex does but without its bounds check: a camera just outside the matrix
    // still gets the edge blocks among its neighbours.
    if (!truncated((cz - _yMin) / _dimension, row) || !truncated((cx - _xMin) / _dimension, col)) return;
    auto buildNear = [&](int cellId) {
        if (cellId < 0) return;
        for (int i : _cells[size_t(cellId)]) {
            CoverField& f = _fields[size_t(i)];
            if (!f.built && near(f, camera, offset)) buildField(f, terrain);
        }
    };
    // Within the same block the visible list stands, but the camera may have turned or moved, so
    // fields that have come near are still built.
    if (row == _row && col == _col) {
        for (int v : _visible) buildNear(v);
        return;
    }
    _row = row, _col = col;
    int next[9];
    int n = 0;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c)
            if (r >= 0 && r < _rows && c >= 0 && c < _cols) next[n++] = r * _cols + c;
    // Cells that stay keep their instances; the others' go.
    for (int& v : _visible) {
        bool kept = false;
        for (int k = 0; k < n; ++k) kept = kept || next[k] == v;
        if (!kept) {
            freeInstances(v);
            v = -1;
        }
    }
    for (int k = 0; k < n; ++k) {
        bool held = false;
        for (int v : _visible) held = held || v == next[k];
        if (!held)
            for (int& v : _visible)
                if (v < 0) {
                    v = next[k];
                    break;
                }
        // Runs for kept blocks as well, since fields in them may only now have come into range.
        buildNear(next[k]);
    }
}

// Empties every field whatever its block. The camera's block and the visible list stay, so the
// next update builds the near fields again.
void CLTCoverMgr::releaseInstances() {
    for (CoverField& f : _fields) {
        f.instances.clear();
        f.instances.shrink_to_fit();
        f.sent.clear();
        f.built = false;
        f.count = 0;
    }
}

// Writes the ground colour into the models' own vertices, which drawField copies. _colour keeps
// the value so that drawField can tell when its prepared vertices carry an older one.
void CLTCoverMgr::setColorSubtypeElements() {
    const RenderOptions& o = theRenderOptions;
    const uint32_t colour = o.monochrome ? 0xFF00DC00u : o.groundColour;
    _colour = colour;
    for (ModelFrame* m : _types) {
        if (!m) continue;
        if (m->groups.empty()) {
            logError(theErrorLog(), kSource, __LINE__, "ERROR: CLTCoverMgr::setColorSubtypeElements: LocalPrimitive == NULL");
            return;
        }
        FrameGroup& g = m->groups.front();
        if (g.coloured.empty()) {
            logError(theErrorLog(), kSource, __LINE__, "ERROR: CLTCoverMgr::setColorSubtypeElements: lpVertex == NULL");
            continue;
        }
        for (plat::d3d::LVertex& v : g.coloured) v.diffuse = colour;
    }
}

void CLTCoverMgr::draw() {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    if (!layer || !layer->camera() || !layer->terrain()) return;
    draw(*layer->camera(), *layer->terrain(), layer->worldOffset);
}

// Goes through the same neighbourhood that update keeps built. The colouring has to come before
// the fields, as they copy the vertex colours, and the first model's texture is set once for all
// of them.
void CLTCoverMgr::draw(CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]) {
    _drawn = 0;
    if (_types.empty() || theRenderOptions.coverDetailLevel <= 0 || _row < 0) return;
    setColorSubtypeElements();
    const bool z = theRenderOptions.zBuffer != 0;
    CLDevice::setZStates(z, z);
    if (!_types.front()->groups.empty()) CLTextureCache::setCurrentTexture(_types.front()->groups.front().texture);
    // The instances' vertices carry their world positions.
    if (CLDevice::device()) camera.setIdentityWorld();
    for (int r = _row - 1; r <= _row + 1; ++r)
        for (int c = _col - 1; c <= _col + 1; ++c)
            if (r >= 0 && r < _rows && c >= 0 && c < _cols)
                for (int i : _cells[size_t(r) * size_t(_cols) + size_t(c)]) drawField(_fields[size_t(i)], camera, terrain, offset);
}

void CLTCoverMgr::drawField(CoverField& f, const CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]) {
    if (!f.built || f.instances.empty()) return;
    const float d = camera.getViewDepth(f.x + offset[0], f.z + offset[1], f.height);
    // The field's radius widens the range at both ends: a field of radius 50 is kept from 50
    // behind the camera to 50 beyond kDrawRange.
    if (d > float(f.radius) + kDrawRange || d < -float(f.radius)) return;
    float now = 0;
    terrain.getHeight(f.x, f.z, &now, nullptr, nullptr, nullptr);
    // The exact comparison works because both heights come from the same query at the same point.
    // buildField stores the new height, so the rebuild is not repeated in the next frame.
    if (now != f.height) {
        // The terrain's detail under the field changed: its instances stand on the new ground.
        f.built = false;
        f.instances.clear();
        buildField(f, terrain);
    }
    // The instances of a field go to the device together: they share the one cover texture and
    // every state, and differ only in their vertices (positions and faded alpha).
    constexpr uint16_t kHidden = 0xFFFF;
    _fade.resize(f.instances.size());
    for (size_t n = 0; n < f.instances.size(); ++n) {
        const CoverInstance& i = f.instances[n];
        _fade[n] = kHidden;
        const float x = i.x + offset[0], z = i.z + offset[1];
        const float depth = camera.getViewDepth(x, z, i.y);
        if (depth < camera.nearDistance() || depth > kDrawRange) continue;
        if (!camera.projectPoint(x, z, i.y).visible || !i.model || i.model->groups.empty()) continue;
        const FrameGroup& g = i.model->groups.front();
        // A model has to fit into one draw with 16-bit indices; the splitting below relies on this
        // limit.
        if (g.coloured.empty() || g.indices.empty() || g.coloured.size() > 65535) continue;
        // Alpha falls by 0.1275 per unit of depth, which is 255 over 2000 units. At 1000 past
        // kFadeStart it is 255 - 127.5 - 0.5 = 127, and values below 0 are held at 0.
        _fade[n] = uint16_t(
            depth < kFadeStart ? 255u : uint32_t(std::max(0.0f, std::nearbyint(255.0f - (depth - kFadeStart) * 0.1275f - 0.5f))));
    }
    CoverFieldSent& sent = f.sent;
    // The vertices are prepared again only when something they were made from has changed. Fades
    // are compared as whole alpha values, so small camera movements often reuse them. Model
    // vertices are not compared: a change to them other than through _colour would go unnoticed
    // here.
    if (!sent.valid || sent.offset[0] != offset[0] || sent.offset[1] != offset[1] || sent.colour != _colour ||
        sent.fade != _fade || sent.instances != f.instances) {
        sent.valid = true;
        sent.offset[0] = offset[0], sent.offset[1] = offset[1];
        sent.colour = _colour;
        sent.fade = _fade;
        sent.instances = f.instances;
        sent.vertices.clear();
        sent.indices.clear();
        sent.cuts.clear();
        sent.drawn = sent.primitives = 0;
        size_t first = 0;  // the current draw's first vertex: the indices are 16-bit
        for (size_t n = 0; n < f.instances.size(); ++n) {
            if (_fade[n] == kHidden) continue;
            const CoverInstance& i = f.instances[n];
            const FrameGroup& g = i.model->groups.front();
            // Starts a new draw when the model would pass the 16-bit limit. With models of 1000
            // vertices, 65 fit and the 66th opens the next draw. The cut records where the
            // vertices and indices of the finished draw end.
            if (sent.vertices.size() - first + g.coloured.size() > 65535) {
                sent.cuts.push_back(uint32_t(sent.vertices.size()));
                sent.cuts.push_back(uint32_t(sent.indices.size()));
                first = sent.vertices.size();
            }
            const float x = i.x + offset[0], z = i.z + offset[1];
            // Indices count from the first vertex of their own draw, matching the pointer handed
            // to the device below.
            const uint16_t base = uint16_t(sent.vertices.size() - first);
            const size_t at = sent.vertices.size();
            sent.vertices.resize(at + g.coloured.size());
            plat::d3d::LVertex* out = sent.vertices.data() + at;
            const uint32_t a = uint32_t(_fade[n]) << 24;
            for (const plat::d3d::LVertex& src : g.coloured) {
                // Renderer axes: x east, y up, z north.
                *out = src;
                out->x += x, out->y += i.y, out->z += z;
                out->diffuse = (src.diffuse & 0x00FFFFFFu) | a;
                ++out;
            }
            const size_t ia = sent.indices.size();
            sent.indices.resize(ia + g.indices.size());
            uint16_t* idx = sent.indices.data() + ia;
            for (uint16_t k : g.indices) *idx++ = uint16_t(base + k);
            ++sent.drawn;
            // Adds the number of indices, so a model of two triangles counts 6.
            sent.primitives += int(g.indices.size());
        }
        // Closes the last draw. If every instance was hidden the pair is 0, 0 and the loop below
        // sends nothing.
        sent.cuts.push_back(uint32_t(sent.vertices.size()));
        sent.cuts.push_back(uint32_t(sent.indices.size()));
    }
    // The counters grow by the stored totals, so they also count fields whose vertices were reused
    // and runs without a device.
    _drawn += sent.drawn;
    CLDevice::primitivesDrawn += sent.primitives;
    plat::d3d::Device* dev = CLDevice::device();
    if (!dev) return;
    // Each draw begins where the one before it ended, so only the ends are stored in cuts.
    uint32_t v0 = 0, i0 = 0;
    for (size_t c = 0; c + 1 < sent.cuts.size(); c += 2) {
        const uint32_t v1 = sent.cuts[c], i1 = sent.cuts[c + 1];
        if (i1 > i0)
            dev->drawIndexedPrimitive(plat::d3d::D3DPT_TRIANGLELIST, plat::d3d::D3DFVF_LVERTEX, sent.vertices.data() + v0,
                                      v1 - v0, sent.indices.data() + i0, i1 - i0, 0);
        v0 = v1, i0 = i1;
    }
}
