#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/fs.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kLoadSource = "Projects/Objects/OBJECTSLAYER/ClumpsLoad";
constexpr const char* kMaterialSource = "Projects/Objects/OBJECTSLAYER/ClumpsMaterialDict";
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Clumps";

// Cut to the field; always terminated.
void copyName(char* to, size_t size, const std::string& from) {
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The extension after the last dot, or null.
const char* extensionOf(const char* name) { return std::strrchr(name, '.'); }

bool isP3D(const char* extension) { return extension && plat::crt::strnicmp(extension, ".p3d", 4) == 0; }

void normalise(float v[3]) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0.0f)
        for (int k = 0; k < 3; ++k) v[k] /= n;
}

}  // namespace

CLClumps::CLClumps(const std::string& modelsDir) : CLTextureLoader(modelsDir) {
    if (!device()) {
        logError(theErrorLog(), kSource, __LINE__, "Device not initialized.");
        return;
    }
    if (!device()->inScene() && device()->beginScene() == plat::surf::D3D_OK) _sceneOpen = true;
    _modelsDir = modelsDir.substr(0, 259);
    MaterialRecord r;
    r.diffuse = d3d::Colour{0, 0.9f, 0, 1};
    r.ambient = d3d::Colour{0, 0.9f, 0, 1};
    r.specular = d3d::Colour{0, 0, 0, 0};
    r.emissive = d3d::Colour{0, 0.35f, 0, 0};
    r.power = 0;
    r.rampSize = 1;
    _defaultMaterial = getMaterial(r);
    _initialised = true;
}

CLClumps::~CLClumps() {
    while (_frames) {
        ModelFrame* f = _frames;
        _frames = f->next;
        logInfo(theErrorLog(), kSource, __LINE__, "Clumps leak \"%s\"", f->name);
        freeFrame(f);
    }
    if (_defaultMaterial) releaseMaterial(_defaultMaterial);
    _defaultMaterial = nullptr;
    while (_materials) {
        MaterialEntry* m = _materials;
        _materials = m->next;
        logInfo(theErrorLog(), kMaterialSource, __LINE__, "Material leak 0x%x", m->handle);
        delete m;
    }
    if (_sceneOpen && device() && device()->inScene()) device()->endScene();
}

// --- Loading ----------------------------------------------------------------------------------

ModelFrame* CLClumps::create3DFrame(const char* directory, const char* fileName, int* nodeCount,
                                    NodeTableEntry* nodes, int nodeCapacity, int* textureCount,
                                    TextureListItem* textures, int textureCapacity, float scale, bool clusters) {
    if (nodeCount) *nodeCount = 0;
    if (textureCount) *textureCount = 0;
    if (!fileName) fileName = "";
    const char* ext = extensionOf(fileName);
    if (!ext) {
        logError(theErrorLog(), kLoadSource, __LINE__, "FileName \"%s\" has no extension.", fileName);
        return nullptr;
    }
    if (!isP3D(ext)) {
        logError(theErrorLog(), kLoadSource, __LINE__, "create3DFrame: FileName \"%s\" has bad extension (\"%s\").",
                 fileName, ext);
        return nullptr;
    }
    ModelFrame* main = loadFrameFile(directory, fileName, nodeCount, nodes, nodeCapacity, textureCount, textures,
                                     textureCapacity, scale, clusters);
    if (!main) return nullptr;
    main->main = main->medium = main->low = main;

    std::string base(fileName, size_t(ext - fileName));
    const size_t at = base.find("_h");
    ModelFrame* medium = nullptr;
    ModelFrame* low = nullptr;
    if (at != std::string::npos) {
        std::vector<NodeTableEntry> scratch(kP3DMaxChildren);
        auto variant = [&](char letter) -> ModelFrame* {
            base[at + 1] = letter;
            const std::string name = base + ".P3D";
            std::string dirPart = directory ? directory : "";
            std::string path;
            if (directory) path = (dirPart.find(':') != std::string::npos ? dirPart : _modelsDir + dirPart) + name;
            else path = name.find(':') != std::string::npos ? name : _modelsDir + name;
            // A missing detail file is no fault: the better frame stands in.
            if (!plat::fs::isRegularFile(path)) return nullptr;
            int count = 0;
            ModelFrame* f = loadFrameFile(directory, name.c_str(), &count, scratch.data(), int(scratch.size()),
                                          nullptr, nullptr, 0, scale, false);
            if (f) {
                f->main = main;
                f->medium = f->low = f;
            }
            return f;
        };
        medium = variant('m');
        if (medium) main->medium = medium;
        low = variant('l');
        main->low = low ? low : main->medium;
    }
    ModelFrame* source = medium ? medium : low;
    if (source) {
        main->shadow = createShadowCopy(source);
        main->shadowSource = source;
    }
    if (main->flags & kFrameLight) {
        main->nightVision = createNightVisionCopy(main);
        if (main->nightVision) {
            main->nightVision->main = main;
            main->medium = main->nightVision.get();
        }
    }
    return main;
}

ModelFrame* CLClumps::loadFrameFile(const char* directory, const char* fileName, int* nodeCount,
                                    NodeTableEntry* nodes, int nodeCapacity, int* textureCount,
                                    TextureListItem* textures, int textureCapacity, float scale, bool clusters) {
    if (!fileName || !*fileName) {
        logError(theErrorLog(), kLoadSource, __LINE__, "You must specify file name");
        return nullptr;
    }
    if (!isP3D(extensionOf(fileName))) {
        logError(theErrorLog(), kLoadSource, __LINE__, "create3DFrame can load only *.p3d files.");
        return nullptr;
    }
    const std::string name = fileName;
    std::string path;
    bool directorySet = false;
    if (directory) {
        const std::string d = directory;
        const std::string dir = d.find(':') != std::string::npos ? d : _modelsDir + d;
        path = dir + name;
        CLTextureLoader::setTextureDirectory(dir);
        directorySet = true;
    } else {
        path = name.find(':') != std::string::npos ? name : _modelsDir + name;
    }
    const bool runway = (computeNameFlags(fileName) & kFrameRunway) != 0;

    P3DModel model;
    TextureList list;
    list.capacity = textures ? std::max(textureCapacity, 0) : 0;
    list.items = textures;
    const bool read =
        textures ? readP3DFile(
                       path, model,
                       [](std::string& n, void* d) { CLTextureLoader::loadModelTexture(n, *static_cast<TextureList*>(d)); },
                       &list)
                 : readP3DFile(path, model, [](std::string& n, void*) { CLTextureLoader::loadTexture(n); }, nullptr);
    if (textureCount) *textureCount = list.count;
    if (directorySet) CLTextureLoader::restoreTextureDirectory();
    if (!read) {
        logError(theErrorLog(), kLoadSource, __LINE__, "P3D file load error \"%s\"", path.c_str());
        return nullptr;
    }
    P3DObject* root = findP3DRoot(model);
    if (!root) {
        logError(theErrorLog(), kLoadSource, __LINE__, "P3D file load error \"%s\"", path.c_str());
        return nullptr;
    }
    int count = 0;
    ModelFrame* main = buildFrame(*root, true, name, &count, nodes, nodeCapacity, scale, clusters);
    if (main) {
        if (textures) {
            for (int i = 0; i < list.count; ++i) {
                textures[i].vertices = nullptr;
                textures[i].vertexCount = 0;
            }
            for (const FrameGroup& g : main->groups) {
                if (!g.texture) continue;
                for (int i = 0; i < list.count; ++i)
                    if (std::strcmp(textures[i].name, g.texture->name) == 0) {
                        textures[i].vertices = static_cast<const d3d::Vertex*>(g.vertexData());
                        textures[i].vertexCount = g.vertexCount;
                    }
            }
        }
        // Runway textures stretch over long distances: they keep their full size.
        if (runway)
            for (const FrameGroup& g : main->groups)
                if (g.texture) CLTextureCache::doNotMipmapTexture(g.texture);
        for (P3DObject* child : root->children) {
            // The table's room decides how many children a caller can animate.
            if (!nodes || count >= nodeCapacity) break;
            if (!buildFrame(*child, false, name, &count, nodes, nodeCapacity, scale, false)) continue;
            if (plat::crt::stricmp(child->name.c_str(), "StationGun") == 0)
                for (int k = 0; k < 3; ++k) main->gunPosition[k] = child->matrix[12 + k];
        }
    }
    if (nodeCount) *nodeCount = count;
    return main;
}

ModelFrame* CLClumps::buildFrame(P3DObject& object, bool main, const std::string& fileName, int* nodeCount,
                                 NodeTableEntry* nodes, int nodeCapacity, float scale, bool clusters) {
    for (P3DGroup& g : object.groups)
        for (size_t i = 0; i + 2 < g.vertices.size(); i += 8)
            for (int k = 0; k < 3; ++k) g.vertices[i + k] *= scale;
    for (int k = 0; k < 3; ++k) {
        object.boxMin[k] *= scale;
        object.boxMax[k] *= scale;
    }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) object.matrix[row * 4 + col] *= scale;
    auto extent = [&](int k) { return object.boxMax[k] >= object.boxMin[k] ? object.boxMax[k] - object.boxMin[k] : 0.0f; };
    float sx = extent(0), sy = extent(2), sz = extent(1);
    if (sx > 10000.0f || sy > 10000.0f || sz > 10000.0f) sx = sy = sz = 100.0f;

    auto* frame = new ModelFrame;
    NodeTableEntry* entry = nullptr;
    if (main) {
        copyName(frame->name, sizeof frame->name, fileName);
    } else {
        if (!nodes || *nodeCount >= nodeCapacity) {
            delete frame;
            return nullptr;
        }
        entry = &nodes[*nodeCount];
        *entry = NodeTableEntry{};
        copyName(entry->name, sizeof entry->name, "x3ds_" + object.name);
        entry->last = -1;
        const float* m = object.matrix;
        entry->position[0] = m[12], entry->position[1] = m[14], entry->position[2] = m[13];
        entry->forward[0] = m[8], entry->forward[1] = m[10], entry->forward[2] = m[9];
        entry->up[0] = m[4], entry->up[1] = m[6], entry->up[2] = m[5];
        normalise(entry->forward);
        normalise(entry->up);
        copyName(frame->name, sizeof frame->name, fileName + "__" + object.name);
    }
    if (!buildFrameGroups(object, *frame, main && clusters)) {
        logError(theErrorLog(), kLoadSource, __LINE__, "Global fail detection.");
        freeFrame(frame);
        return nullptr;
    }
    if (entry) {
        entry->frame = frame;
        ++*nodeCount;
    }
    frame->sizeX = sx, frame->sizeY = sy, frame->sizeZ = sz;
    frame->scale = scale;
    frame->main = frame->medium = frame->low = frame;
    link(frame);
    return frame;
}

// --- The frame list ---------------------------------------------------------------------------

void CLClumps::link(ModelFrame* frame) {
    frame->next = _frames;
    _frames = frame;
}

bool CLClumps::unlink(ModelFrame* frame) {
    for (ModelFrame** p = &_frames; *p; p = &(*p)->next)
        if (*p == frame) {
            *p = frame->next;
            frame->next = nullptr;
            return true;
        }
    return false;
}

bool CLClumps::frameExists(const ModelFrame* frame) const {
    if (!frame) return false;
    for (const ModelFrame* f = _frames; f; f = f->next)
        if (f == frame) return true;
    return false;
}

int CLClumps::frameCount() const {
    int n = 0;
    for (const ModelFrame* f = _frames; f; f = f->next) ++n;
    return n;
}

bool CLClumps::getObjectDimensions(const ModelFrame* frame, float& x, float& y, float& z) {
    if (!frameExists(frame)) {
        logError(theErrorLog(), kSource, __LINE__, "Object to getObjectDimensions not found");
        return false;
    }
    x = frame->sizeX, y = frame->sizeY, z = frame->sizeZ;
    return true;
}

bool CLClumps::removeFrame(ModelFrame* frame) {
    const bool alone = _frames == frame && frame && !frame->next;
    if (!unlink(frame)) {
        logError(theErrorLog(), kSource, __LINE__, "Polygon object to remove currupted.");
        return false;
    }
    if (!alone) {
        if (frame->shadow && !(frame->flags & kFrameBurned) && frame->shadow != frame) removeFrame(frame->shadow);
        ModelFrame* nv = frame->nightVision.get();
        ModelFrame* medium = frame->medium;
        if (medium && medium != frame && medium != nv) removeFrame(medium);
        if (frame->low && frame->low != frame && frame->low != medium && frame->low != nv) removeFrame(frame->low);
    }
    logInfo(theErrorLog(), kSource, __LINE__, "removing clump: \"%s\"", frame->name);
    freeFrame(frame);
    return true;
}

void CLClumps::freeFrame(ModelFrame* frame) {
    if (!frame) return;
    if (!frame->isCopyOfLight) {
        for (FrameGroup& g : frame->groups) {
            if (g.texture) CLTextureCache::releaseTexture(g.texture);
            if (g.material) releaseMaterial(g.material);
            g.texture = nullptr;
            g.material = nullptr;
        }
    }
    frame->nightVision.reset();
    delete frame;
}

// --- Materials --------------------------------------------------------------------------------

bool CLClumps::createMaterialObject(MaterialEntry& entry, int line) {
    d3d::Direct3D* api = direct3D();
    d3d::Device* dev = device();
    if (!api || !dev) {
        logError(theErrorLog(), kMaterialSource, line, "Device not initialized.");
        return false;
    }
    int32_t r = api->createMaterial(entry.material);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kMaterialSource, line);
        return false;
    }
    d3d::MaterialDesc d;
    d.diffuse = entry.record.diffuse;
    d.ambient = entry.record.ambient;
    d.specular = entry.record.specular;
    d.emissive = entry.record.emissive;
    d.power = entry.record.power;
    d.rampSize = entry.record.rampSize;
    r = entry.material->setMaterial(d);
    if (r == plat::surf::D3D_OK) r = entry.material->getHandle(*dev, entry.handle);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kMaterialSource, line);
        entry.material.reset();
        return false;
    }
    return true;
}

MaterialEntry* CLClumps::getMaterial(const MaterialRecord& record) {
    for (MaterialEntry* m = _materials; m; m = m->next)
        if (std::memcmp(&m->record, &record, sizeof record) == 0) {
            ++m->references;
            return m;
        }
    auto* m = new MaterialEntry;
    m->record = record;
    if (!createMaterialObject(*m, __LINE__)) {
        delete m;
        return nullptr;
    }
    m->references = 1;
    m->next = _materials;
    if (_materials) _materials->previous = m;
    _materials = m;
    return m;
}

void CLClumps::releaseMaterial(MaterialEntry* entry) {
    if (!entry) return;
    bool listed = false;
    for (MaterialEntry* m = _materials; m && !listed; m = m->next) listed = m == entry;
    if (!listed) {
        CLTextureCache::currentMaterial = nullptr;
        return;
    }
    if (--entry->references > 0) return;
    if (entry->previous) entry->previous->next = entry->next;
    else _materials = entry->next;
    if (entry->next) entry->next->previous = entry->previous;
    if (CLTextureCache::currentMaterial == entry) CLTextureCache::currentMaterial = nullptr;
    delete entry;
}

void CLClumps::releaseAllMaterials() {
    for (MaterialEntry* m = _materials; m; m = m->next) {
        m->material.reset();
        m->handle = 0;
    }
    CLTextureCache::currentMaterial = nullptr;
}

bool CLClumps::restoreAllMaterials() {
    for (MaterialEntry* m = _materials; m; m = m->next)
        if (!createMaterialObject(*m, __LINE__)) return false;
    return true;
}

// --- Colours ----------------------------------------------------------------------------------

void CLClumps::updateUnlitedObjectsColors(bool night) {
    logInfo(theErrorLog(), kSource, __LINE__, "updateUnlitedObjectsColors: NightMode=%d", night ? 1 : 0);
    const uint32_t c = night ? 0xFF1E1E41u : 0xFFDCDCDCu;
    for (ModelFrame* f = _frames; f; f = f->next) {
        if (f->vertexFormat != d3d::D3DFVF_LVERTEX || f->fillMode != d3d::D3DFILL_SOLID) continue;
        // Shadows and wrecks keep their own colours.
        if (f->flags & (kFrameShadow | kFrameBurned)) continue;
        for (FrameGroup& g : f->groups)
            for (d3d::LVertex& v : g.coloured) v.diffuse = c;
    }
}

void CLClumps::setRunwayColors() {
    const uint32_t c = options ? options->groundColour : 0xFFFFFFFFu;
    for (ModelFrame* f = _frames; f; f = f->next) {
        if (!(f->flags & kFrameRunway)) continue;
        for (FrameGroup& g : f->groups)
            for (d3d::LVertex& v : g.coloured) v.diffuse = c;
    }
}
