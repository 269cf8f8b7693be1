/*
 * Loads the cockpit model, sorts its nodes into part records and builds the draw records for each
 * frame. Loading ends in adopt, with or without a model, which finds the pivot, HUD corners and
 * light by name and binds the instruments. Each frame the stored records are copied, placed and
 * animated, so the resting pose is never changed by drawing. The pivot found at load ties the rest
 * together: the view is shifted to put it at the eye, and HUD points are projected as seen from
 * it.
 */
#include "CockpitRender/CR3DCockpit.h"

#include <algorithm>
#include <cstring>

#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/OBJECTSLAYER/TextureListItem.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/FileHelpers.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "visuals/ViewSet.h"

namespace {

// Id of the model record; the parts name it as their parent and take their own ids from 102
// upwards.
constexpr int kModelId = 101;

// The renderer reads models under its own models folder; the cockpit's folder is given from the
// program folder, so the renderer gets it as a path back out of the models folder.
std::string fromModelsFolder(const std::string& folder) {
    // Adds one step up for each folder name in the setting: "Resource\3DObjects" has two, so the
    // result is "..\..\" followed by the cockpit folder.
    char models[260];
    plat::ini::getString("Render", "3DObjectsDir", "Resource\\3DObjects", models, sizeof models, "tgen.ini");
    std::string up;
    std::string part;
    for (const char* c = models;; ++c) {
        // The terminating zero counts as a separator too, so the last folder name is handled
        // before the loop ends. Empty parts from doubled or trailing separators and "." add no
        // step.
        if (*c == '\\' || *c == '/' || *c == 0) {
            if (!part.empty() && part != ".") up += "..\\";
            part.clear();
            if (!*c) break;
        } else {
            part.push_back(*c);
        }
    }
    return up + folder;
}

bool endsWithX(const std::string& path) {
    return path.size() >= 2 && plat::crt::stricmp(path.c_str() + path.size() - 2, ".x") == 0;
}

}  // namespace

// A reload first clears the old model. Every failure to get a model is logged and falls through to
// the adopt call with null at the end, so the instruments are still bound and the result is true.
bool CR3DCockpit::load(const CockpitPanelConfig& config) {
    if (_loaded) clear();
    _mfds.begin();
    // The model and its settings stay inside the cockpit folder.
    const std::string model = resolveUnder(config.cockpitFolder, config.cockpit3DModel);
    // The folder keeps its trailing separator, so the settings file name can be appended directly;
    // without a separator the whole string is the file name.
    const size_t slash = model.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : model.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? model : model.substr(slash + 1);
    // Must be read before adopt, which looks up the pivot, HUD, light and instrument parts by the
    // names in these settings.
    _config.read(folder + "cockpit.ibx");
    // The program's renderer: gone (with its objects) when the window closed first.
    CLTgenAPI* api = theCLTgenAPI;
    if (model.empty()) {
        plat::log::warning("3d cockpit: the model \"%s\" lies outside %s; no 3D cockpit", config.cockpit3DModel.c_str(),
                           config.cockpitFolder.c_str());
    } else if (endsWithX(file)) {
        plat::log::warning("3d cockpit: %s is a .x model, which is not read", model.c_str());
    } else if (api && api->objectsLayer()) {
        std::array<NodeTableEntry, kMaxParts> nodes{};
        std::array<TextureListItem, kMaxTextures> textures{};
        int nodeCount = 0, textureCount = 0;
        const std::string from = fromModelsFolder(folder);
        ModelFrame* frame = api->objectsLayer()->create3DFrameWithParts(from.c_str(), file.c_str(), &nodeCount,
                                                                       nodes.data(), kMaxParts, &textureCount,
                                                                       textures.data(), kMaxTextures, config.cockpit3DScale);
        if (frame) {
            // The reported count can exceed the room in the array, so it is limited before adopt
            // walks the entries.
            if (nodeCount > kMaxParts) plat::log::warning("3d cockpit: %d parts, the first %d kept", nodeCount, kMaxParts);
            adopt(frame, nodes.data(), std::min(nodeCount, kMaxParts), textures.data(), std::min(textureCount, kMaxTextures),
                  config);
            return true;
        }
        plat::log::warning("3d cockpit: %s does not load", model.c_str());
    }
    adopt(nullptr, nullptr, 0, nullptr, 0, config);
    return true;
}

// A null model leaves both counts at zero and every name lookup failing, but still binds the
// instruments and marks the cockpit as loaded.
void CR3DCockpit::adopt(void* model, const NodeTableEntry* nodes, int nodeCount, TextureListItem* textures,
                        int textureCount, const CockpitPanelConfig& config) {
    _modelCount = _partCount = 0;
    std::vector<CR3DInstruments::Name> names;
    std::vector<CR3DInstruments::Texture> list;
    if (model) {
        DisplayObject& m = _models[0];
        m = DisplayObject{};
        m.kind = 1, m.object = model, m.objectId = kModelId, m.childrenFlag = 1, m.active = 1;
        _modelCount = 1;
        nodeCount = std::clamp(nodeCount, 0, kMaxParts);
        for (int i = 0; i < nodeCount; ++i) {
            const NodeTableEntry& n = nodes[i];
            // Nodes without a frame are skipped and leave no gap, so a part's index can be lower
            // than its node's. Names, ids and instrument bindings all use the part index: if node
            // 0 has no frame, node 1 becomes part 0 with id 102.
            if (!n.frame) continue;
            DisplayObject& p = _parts[size_t(_partCount)];
            p = DisplayObject{};
            p.kind = 1, p.object = n.frame;
            p.x = n.position[0], p.y = n.position[1], p.z = n.position[2];
            // The node's vectors are listed across, forward, up; the angles are taken in the
            // renderer's axes (across, up, forward).
            CRUtils::directionToAngles(CRVec3{n.forward[0], n.forward[2], n.forward[1]}, CRVec3{n.up[0], n.up[2], n.up[1]},
                                       p.pitch, p.heading, p.roll);
            p.objectId = 102 + _partCount, p.parentId = kModelId, p.active = 1;
            // The length is bounded because a name that fills its field may have no terminator.
            const std::string name(n.name, strnlen(n.name, sizeof n.name));
            _names[size_t(_partCount)] = name;
            names.push_back({name, _partCount});
            ++_partCount;
        }
        for (int i = 0; i < std::clamp(textureCount, 0, kMaxTextures); ++i)
            list.push_back({std::string(textures[i].name, strnlen(textures[i].name, sizeof textures[i].name)), &textures[i]});
    }
    // Compares without regard to case and returns the first match as a part index, or -1.
    auto findPart = [&](const std::string& name) {
        for (const auto& n : names)
            if (plat::crt::stricmp(n.name.c_str(), name.c_str()) == 0) return n.index;
        return -1;
    };
    // Reset first, since a model without the pivot part would otherwise keep the values of the one
    // before.
    _pivot[0] = _pivot[1] = _pivot[2] = 0;
    _pivotNode[0] = _pivotNode[1] = _pivotNode[2] = 0;
    _pivotPoint = CRVec3{};
    if (const int p = findPart(_config.pivot); p >= 0) {
        const DisplayObject& o = _parts[size_t(p)];
        // The same position goes out in three orders: a part at (1, 2, 3) gives the pivot (1, -3,
        // -2), the node position (1, 2, 3) and the pivot point (1, 3, 2).
        _pivot[0] = o.x, _pivot[1] = -o.z, _pivot[2] = -o.y;
        _pivotNode[0] = o.x, _pivotNode[1] = o.y, _pivotNode[2] = o.z;
        _pivotPoint = CRVec3{o.x, o.z, o.y};
    }
    if (const int p = findPart(_config.hudTopLeft); p >= 0) _hudTopLeft = CRVec3{_parts[size_t(p)].x, _parts[size_t(p)].z, _parts[size_t(p)].y};
    if (const int p = findPart(_config.hudBottomRight); p >= 0)
        _hudBottomRight = CRVec3{_parts[size_t(p)].x, _parts[size_t(p)].z, _parts[size_t(p)].y};
    _light = findPart(_config.light);
    if (_light >= 0) {
        DisplayObject& l = _parts[size_t(_light)];
        // The part's record is turned into a light in place; its position, id and parent stay, so
        // it still follows the model.
        l.kind = 7, l.colour = 0xFFFFFFFFu, l.unused8 = 255, l.childrenFlag = 0;
    }
    // Comes after the part loop because the bindings refer to the part indices given there.
    _instruments.bind(names, list, _config, config, &_mfds);
    _loaded = true;
    plat::log::info("3d cockpit: parts %d, light %s, pivot (%g, %g, %g)", _partCount, _light >= 0 ? _config.light.c_str() : "none",
                    double(_pivot[0]), double(_pivot[1]), double(_pivot[2]));
}

void CR3DCockpit::clear() {
    // The program's renderer: gone (with its objects) when the window closed first.
    CLTgenAPI* api = theCLTgenAPI;
    // Without a renderer the removals are skipped, but the counts, bindings and light index are
    // still reset, so a later load starts empty.
    if (api) {
        for (int i = 0; i < _modelCount; ++i) api->removeObject(1, _models[size_t(i)].object);
        // The light part is a frame of the model too.
        for (int i = 0; i < _partCount; ++i)
            if (_parts[size_t(i)].object) api->removeObject(1, _parts[size_t(i)].object);
    }
    _modelCount = _partCount = 0;
    _instruments.unbind();
    _mfds.reset();
    _loaded = false;
    _light = -1;
}

// Works on copies of the stored records, so angles do not add up from frame to frame. Only parts
// that an animation names are listed; the others are left out.
bool CR3DCockpit::drawList(uint32_t time, const CockpitDisplayData& d, DisplayObject* models, int& modelCount,
                           DisplayObject* parts, int& partCount) {
    modelCount = partCount = 0;
    if (!_loaded) return false;
    const MfdFeed::Placement& at = d.mfd().placement;
    for (int i = 0; i < _modelCount; ++i) {
        DisplayObject m = _models[size_t(i)];
        m.x = at.model[0] + 0.01f, m.y = at.model[1] + 0.01f, m.z = at.model[2] + 0.01f;
        // As an entity's root: the roll negated.
        m.pitch = at.attitude[0], m.heading = at.attitude[1], m.roll = -at.attitude[2];
        models[modelCount++] = m;
    }
    int n = 0;
    _instruments.animate(time, d, _animations.data(), n);
    for (int i = 0; i < n && partCount < kMaxParts; ++i) {
        const CR3DInstruments::Animation& a = _animations[size_t(i)];
        // An animation whose part was not found, or is beyond the loaded parts, is dropped.
        if (a.part < 0 || a.part >= _partCount) continue;
        DisplayObject p = _parts[size_t(a.part)];
        // The values are added to the resting angles, and their order differs from the record's:
        // the second is roll and the third is heading.
        p.pitch += a.value[0], p.heading += a.value[2], p.roll += a.value[1];
        parts[partCount++] = p;
    }
    return true;
}

// Copies the light's resting record and changes only the colour; at most one record is written, so
// the caller needs room for one.
void CR3DCockpit::lightList(uint32_t timeOfDay, DisplayObject* out, int& count) const {
    count = 0;
    if (_light < 0) return;
    out[0] = _parts[size_t(_light)];
    out[0].colour = CRUtils::isNightTime(timeOfDay) ? 0xFF1EFF1Eu : 0xFFFFFFFFu;
    count = 1;
}

CRPoint CR3DCockpit::projectModelPoint(const CockpitDisplayData& d, const CRVec3& point) const {
    const MfdFeed::Placement& at = d.mfd().placement;
    // The eye sits at the pivot part (appendToView): points are seen from there, turned as the
    // renderer turns the model, and pushed far along their direction.
    const CRVec3 from{_pivotPoint.x + at.offset[0], _pivotPoint.y + at.offset[1], _pivotPoint.z + at.offset[2]};
    const CRVec3 q{point.x - from.x, point.y - from.y, point.z - from.z};
    DisplayObject turn;
    turn.pitch = at.attitude[0], turn.heading = at.attitude[1], turn.roll = -at.attitude[2];
    const plat::d3d::Matrix m = CLDeviceCamera::buildObjectMatrix(turn, false, nullptr);
    // Row vector times the rotation part of the matrix; the translation elements are not used, so
    // only the direction from the eye is turned.
    const CRVec3 p{q.x * m[0] + q.y * m[4] + q.z * m[8], q.x * m[1] + q.y * m[5] + q.z * m[9],
                   q.x * m[2] + q.y * m[6] + q.z * m[10]};
    // The second and third components swap, as world positions hold height last: a direction of
    // (0, 0, 1) ends 10000 further along the second world axis.
    const CRVec3 world{at.world[0] + 10000 * p.x, at.world[1] + 10000 * p.z, at.world[2] + 10000 * p.y};
    return CRUtils::projectToScreen(world, 0, false, nullptr);
}

// The corners are taken as projected and not sorted, so a rolled aircraft can give a right edge
// smaller than the left.
CRRect CR3DCockpit::hudRect(const CockpitDisplayData& d) const {
    const CRPoint a = projectModelPoint(d, _hudTopLeft), b = projectModelPoint(d, _hudBottomRight);
    return CRRect{a.x, a.y, b.x, b.y};
}

// Builds all records in local arrays first, so that a failure leaves the view untouched. A cockpit
// loaded without a model also returns false.
bool CR3DCockpit::appendToView(uint32_t time, uint32_t timeOfDay, const CockpitDisplayData& d, float eyeHeight,
                               ViewSet& view) {
    std::array<DisplayObject, kMaxModels> models;
    std::array<DisplayObject, kMaxParts> parts;
    int modelCount = 0, partCount = 0;
    if (!drawList(time, d, models.data(), modelCount, parts.data(), partCount) || modelCount == 0) return false;
    DisplayObject light;
    int lights = 0;
    lightList(timeOfDay, &light, lights);
    // Both lists are checked before the first append, with the light counted among the parts
    // because it goes into the same list.
    if (view.modelCount + modelCount > ViewSet::kMaxEntries ||
        view.partCount + partCount + lights > ViewSet::kMaxEntries)
        return false;
    // The pivot part turned with the model, in the renderer's axes (x, up, forward) and back.
    DisplayObject turn = models[0];
    // With the position cleared, the matrix describes the model's turn alone.
    turn.x = turn.y = turn.z = 0;
    const plat::d3d::Matrix r = CLDeviceCamera::buildObjectMatrix(turn, false, nullptr);
    // The part record holds forward second and up third, while the matrix expects up before
    // forward, hence the swap.
    const float nx = _pivotNode[0], nUp = _pivotNode[2], nFwd = _pivotNode[1];
    const float wx = nx * r[0] + nUp * r[4] + nFwd * r[8];
    const float wUp = nx * r[1] + nUp * r[5] + nFwd * r[9];
    const float wFwd = nx * r[2] + nUp * r[6] + nFwd * r[10];
    for (int i = 0; i < modelCount; ++i) {
        DisplayObject& m = models[size_t(i)];
        // Moves the model back by the turned pivot offset, which brings the pivot to the eye. With
        // an eye height of 500 and the pivot 1.2 above the model's origin, z grows by 498.8.
        m.x -= wx, m.y -= wFwd, m.z += eyeHeight - wUp;
        *view.appendModel() = m;
    }
    // Parts and light are not shifted: their positions are relative to the model, which they name
    // as parent.
    for (int i = 0; i < partCount; ++i) *view.appendPart() = parts[size_t(i)];
    if (lights) *view.appendPart() = light;
    return true;
}
