#pragma once
// The 3D cockpit: the cockpit model with its named parts, handed to the renderer every frame
// of a 3D cockpit view placed at the aircraft, its animated parts turned by the instruments;
// the cockpit light lit by the time of day; the pivot offset the cameras use; and named model
// points (the HUD glass corners, the animated parts) projected to the screen.
#include <array>
#include <string>
#include <vector>

#include "CockpitRender/CR3DCockpitConfig.h"
#include "CockpitRender/CR3DInstruments.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRUtils.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"

class CockpitDisplayData;
class CockpitPanelConfig;
struct NodeTableEntry;
struct TextureListItem;
struct ViewSet;

class CR3DCockpit {
public:
    static constexpr int kMaxModels = 2, kMaxParts = 128, kMaxTextures = 64;

    CR3DCockpit() = default;
    ~CR3DCockpit() { clear(); }
    CR3DCockpit(const CR3DCockpit&) = delete;
    CR3DCockpit& operator=(const CR3DCockpit&) = delete;

    // The 3D cockpit folder's settings and model of the cockpit; a missing or ".x" model, or
    // one outside the cockpit folder, leaves the cockpit without model (still true).
    bool load(const CockpitPanelConfig& config);
    // The second half of load: the model's parts and textures as the renderer listed them.
    void adopt(void* model, const NodeTableEntry* nodes, int nodeCount, TextureListItem* textures, int textureCount,
               const CockpitPanelConfig& config);
    void clear();

    // The records to draw this frame; false when not loaded. The outputs have room for
    // kMaxModels and kMaxParts records.
    bool drawList(uint32_t timeMs, const CockpitDisplayData& data, DisplayObject* models, int& modelCount,
                  DisplayObject* parts, int& partCount);
    // The light part for the time of day (green at night); count 0 without one.
    void lightList(uint32_t timeOfDayMs, DisplayObject* out, int& count) const;
    // The model, its parts to draw and the light appended to a view's lists (list A, list B),
    // placed so that the pivot part lies at the eye: camera-relative across, at the eye's
    // height, turned with the aircraft. False (nothing appended) when not loaded or full.
    bool appendToView(uint32_t timeMs, uint32_t timeOfDayMs, const CockpitDisplayData& data, float eyeHeight,
                      ViewSet& view);
    CRPoint projectModelPoint(const CockpitDisplayData& data, const CRVec3& point) const;
    CRRect hudRect(const CockpitDisplayData& data) const;

    bool loaded() const { return _loaded; }
    int partCount() const { return _partCount; }
    const DisplayObject& part(int i) const { return _parts[size_t(i)]; }
    const std::string& partName(int i) const { return _names[size_t(i)]; }
    const float* pivot() const { return _pivot; }
    int lightPart() const { return _light; }
    const std::string& lightName() const { return _config.light; }
    const CR3DCockpitConfig& config() const { return _config; }
    CR3DInstruments& instruments() { return _instruments; }
    CRMfdsHandler& mfds() { return _mfds; }

private:
    bool _loaded = false;
    std::array<DisplayObject, kMaxModels> _models{};
    int _modelCount = 0;
    std::array<DisplayObject, kMaxParts> _parts{};
    int _partCount = 0;
    CRMfdsHandler _mfds;
    CR3DInstruments _instruments;
    CRVec3 _hudTopLeft, _hudBottomRight;
    float _pivot[3] = {};
    float _pivotNode[3] = {};  // the pivot part's position in the model (x, y, z as its part record)
    CRVec3 _pivotPoint;        // the same in the order of the HUD corners
    std::array<std::string, kMaxParts> _names;
    int _light = -1;
    CR3DCockpitConfig _config;
    std::array<CR3DInstruments::Animation, CR3DInstruments::kMaxAnimations> _animations{};
};
